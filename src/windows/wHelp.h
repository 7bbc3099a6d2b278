// The Help window: a read-only text pane, seven topic links on the left and a
// link to the product home page under the pane.
#pragma once

#include <string>

#include "Runtime.h"

namespace windows {

class wHelp : public fw::Window {
 public:
  std::string className() const override { return "wHelp.wHelp"; }

  fw::EditField EditField1;   // the text pane
  fw::StaticText StaticText1;  // the home-page link
  fw::StaticText StaticText2;  // "General Information"
  fw::StaticText StaticText3;  // "System Requirements"
  fw::StaticText StaticText4;  // "What's new in this version?"
  fw::StaticText StaticText5;  // "Frequently Asked Questions"
  fw::StaticText StaticText7;  // "Support"
  fw::StaticText StaticText8;  // "Use and Distribution"
  fw::StaticText StaticText9;  // "Other Titles"

  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();

  // The link handlers: one family, with thin entries per label.
  bool StaticText1_MouseDown(int x, int y);
  void StaticText1_MouseUp(int x, int y);
  void StaticText1_MouseEnter();
  void StaticText1_MouseExit();
  void StaticText2_MouseEnter();
  void StaticText2_MouseExit();
  bool StaticText2_MouseDown(int x, int y);
  void StaticText2_MouseUp(int x, int y);
  void StaticText3_MouseEnter();
  void StaticText3_MouseExit();
  bool StaticText3_MouseDown(int x, int y);
  void StaticText3_MouseUp(int x, int y);
  void StaticText4_MouseEnter();
  void StaticText4_MouseExit();
  bool StaticText4_MouseDown(int x, int y);
  void StaticText4_MouseUp(int x, int y);
  void StaticText5_MouseEnter();
  void StaticText5_MouseExit();
  bool StaticText5_MouseDown(int x, int y);
  void StaticText5_MouseUp(int x, int y);
  void StaticText7_MouseEnter();
  bool StaticText7_MouseDown(int x, int y);
  void StaticText7_MouseUp(int x, int y);
  void StaticText7_MouseExit();
  void StaticText8_MouseEnter();
  void StaticText8_MouseExit();
  bool StaticText8_MouseDown(int x, int y);
  void StaticText8_MouseUp(int x, int y);
  void StaticText9_MouseEnter();
  void StaticText9_MouseExit();
  bool StaticText9_MouseDown(int x, int y);
  void StaticText9_MouseUp(int x, int y);

  void AddMenuHandlers() override {}
  void Event_Open() override;
  void Event_EnableMenuItems() override {}
  void mAppearanceUpdate();

 private:
  void bindLink(fw::StaticText& label, void (wHelp::*enter)(), void (wHelp::*exit)(), bool (wHelp::*down)(int, int),
                void (wHelp::*up)(int, int));
  void linkEnter(fw::StaticText& label);
  void linkExit(fw::StaticText& label);
  void showTopic(std::string (*helpText)());
};

class wHelp& wHelp();

}  // namespace windows
