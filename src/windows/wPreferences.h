// The Preferences window: speech on or off (spoken or coloured patterns) and
// sound effects on or off, for the rest of the run.
#pragma once

#include "Runtime.h"

namespace windows {

class wPreferences : public fw::Window {
 public:
  std::string className() const override { return "wPreferences.wPreferences"; }

  fw::GroupBox GroupBox1;  // "Speech"
  fw::RadioButton RadioButton1;
  fw::RadioButton RadioButton2;
  fw::GroupBox GroupBox2;  // "Sounds"
  fw::RadioButton RadioButton3;
  fw::RadioButton RadioButton4;
  fw::Rectangle Rectangle1;

  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
  void RadioButton1_Action();
  void RadioButton2_Action();
  void RadioButton3_Action();
  void RadioButton4_Action();
  void AddMenuHandlers() override {}
  void Event_Open() override;
};

class wPreferences& wPreferences();

}  // namespace windows
