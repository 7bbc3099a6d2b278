// The About window: the splash picture with the version over it, the title
// with its version, and a credits line.
#pragma once

#include "Runtime.h"

namespace windows {

class wAbout : public fw::Window {
 public:
  std::string className() const override { return "wAbout.wAbout"; }

  fw::Canvas Canvas1;
  fw::StaticText StaticText3;
  fw::StaticText StaticText2;
  fw::StaticText StaticText1;

  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
  void AddMenuHandlers() override {}
  void Event_Open() override;
};

class wAbout& wAbout();

// The credits line under the title.
extern const char* const kAboutCredits;

}  // namespace windows
