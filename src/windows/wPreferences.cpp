/*
 * Builds the Preferences window and ties its two radio pairs to the program-wide settings in
 * mGlobals. Event_Open selects one button of each pair from the current globals. Selecting Speech
 * On or Off sets sGameMode and retitles the game window's pattern button. The Sounds pair sets
 * bSoundOn, and each handler acts only when its own button is the selected one.
 */
#include "wPreferences.h"

#include "mGlobals.h"
#include "wMemoryGame.h"

namespace windows {

class wPreferences& wPreferences() { return fw::Runtime::current().implicitInstance<class wPreferences>(); }

void wPreferences::Layout() {
  // The size stays as designed although the limits would allow another.
  applyFrame({.width = 292, .height = 260, .title = "Preferences"});
}

void wPreferences::CreateControls() { _CreateControls0(); }

void wPreferences::_CreateControls0() {
  auto group = [this](fw::GroupBox& g, const char* name, int left, int top, int width, int height,
                      const char* caption) {
    add(g, name, nullptr, left, top, width, height);
    g.Caption = caption;
    g.TextFont = "Geneva";
    g.TextSize = 12;
  };
  auto radio = [this](fw::RadioButton& r, const char* name, fw::Control& parent, int left, int top, int width,
                      int height, const char* caption) {
    add(r, name, &parent, left, top, width, height);
    r.Caption = caption;
    // Every button starts unselected; Event_Open then selects one of each pair.
    r.Value = false;
    r.TextFont = "Geneva";
    r.TextSize = 12;
  };
  group(GroupBox1, "GroupBox1", 40, 137, 242, 110, "Speech");
  radio(RadioButton1, "RadioButton1", GroupBox1, 61, 171, 204, 20, "On");
  RadioButton1.Action = [this] { RadioButton1_Action(); };
  radio(RadioButton2, "RadioButton2", GroupBox1, 61, 202, 210, 25, "Off");
  RadioButton2.Action = [this] { RadioButton2_Action(); };
  group(GroupBox2, "GroupBox2", 40, 14, 242, 106, "Sounds");
  radio(RadioButton3, "RadioButton3", GroupBox2, 61, 44, 80, 20, "On");
  RadioButton3.Action = [this] { RadioButton3_Action(); };
  radio(RadioButton4, "RadioButton4", GroupBox2, 61, 76, 80, 20, "Off");
  RadioButton4.Action = [this] { RadioButton4_Action(); };
  // Placed at left -56 with width 86, so only its right 30 pixels show, as a red strip down the
  // window's left edge; 281 is taller than the 260-pixel window.
  add(Rectangle1, "Rectangle1", nullptr, -56, 0, 86, 281);
  Rectangle1.FillColor = fw::RGB(255, 0, 0);
  Rectangle1.BorderWidth = 1;
  Rectangle1.TopLeftColor = fw::RGB(255, 0, 0);
  Rectangle1.BottomRightColor = fw::RGB(255, 0, 0);
}

void wPreferences::Event_Open() {
  // Any sGameMode other than "VoicePattern" selects Off, the coloured mode.
  if (mGlobals::sGameMode == "VoicePattern")
    RadioButton1.Value = true;
  else
    RadioButton2.Value = true;
  if (mGlobals::bSoundOn)
    RadioButton3.Value = true;
  else
    RadioButton4.Value = true;
}

void wPreferences::RadioButton1_Action() {
  // Returns early unless this button is now selected, so only the selected button of a pair writes
  // the setting.
  if (!RadioButton1.Value) return;
  mGlobals::sGameMode = "VoicePattern";
  // wMemoryGame() reaches the game window, making it on first use. The button's caption changes at
  // once to match the new mode.
  game::wMemoryGame().pbShowMe.Caption = "Tell Me The Pattern";
}

void wPreferences::RadioButton2_Action() {
  if (!RadioButton2.Value) return;
  mGlobals::sGameMode = "ColoredPattern";
  game::wMemoryGame().pbShowMe.Caption = "Show Me The Pattern";
}

void wPreferences::RadioButton3_Action() {
  if (RadioButton3.Value) mGlobals::bSoundOn = true;
}

void wPreferences::RadioButton4_Action() {
  if (RadioButton4.Value) mGlobals::bSoundOn = false;
}

}  // namespace windows
