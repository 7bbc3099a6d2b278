/*
 * Builds the About window: a fixed-size frame with the shared menu bar, the splash picture on a
 * canvas with a label laid over it, a title line and a credits block. _CreateControls0 places the
 * controls with their design-time text. Event_Open then sets all three fonts from mGlobals and
 * writes the final texts.
 */
#include "wAbout.h"

#include "MenuBar1.h"
#include "Resources.h"
#include "mGlobals.h"

namespace windows {

const char* const kAboutCredits =
    "Pictures: Noto Emoji (Apache License 2.0), Twemoji (CC-BY 4.0), flat-color-icons (MIT) "
    "and our own drawings. Speech by eSpeak NG. See Help > Use and Distribution.";

// Every call goes through the current runtime's implicitInstance, so all callers share whatever
// wAbout instance it keeps.
class wAbout& wAbout() { return fw::Runtime::current().implicitInstance<class wAbout>(); }

void wAbout::Layout() {
  MenuBar = &app::MenuBar1();
  // The minimum and maximum equal the size, so the window cannot be resized.
  applyFrame({.width = 603, .height = 288, .minWidth = 603, .minHeight = 288, .maxWidth = 603, .maxHeight = 288,
              .title = "About", .hasBackColor = true});
}

void wAbout::CreateControls() { _CreateControls0(); }

void wAbout::_CreateControls0() {
  auto label = [this](fw::StaticText& t, const char* name, fw::Control* parent, int left, int top, int width,
                      int height, const char* text, bool multiline) {
    add(t, name, parent, left, top, width, height);
    t.Text = text;
    t.applyStyle({.font = "Geneva", .size = 10, .multiline = multiline});
  };
  add(Canvas1, "Canvas1", nullptr, 9, 5, 580, 204);
  Canvas1.Backdrop = assets::QELMemorySplash();
  // Parenting to Canvas1 puts this label over the splash picture; the other two labels sit on the
  // window itself.
  label(StaticText3, "StaticText3", &Canvas1, 303, 80, 100, 20, "-----", false);
  label(StaticText2, "StaticText2", nullptr, 16, 237, 452, 63, kAboutCredits, true);
  label(StaticText1, "StaticText1", nullptr, 16, 215, 438, 12, "TAVO QEL Memory Game v*.*", false);
}

void wAbout::Event_Open() {
  StaticText1.TextFont = mGlobals::sAppFont;
  StaticText2.TextFont = mGlobals::sAppFont;
  StaticText3.TextFont = mGlobals::sAppFont;
  StaticText1.Text = "TAVO QEL Memory Game v1.8.2";
  StaticText2.Text = kAboutCredits;
  StaticText3.Text = "version1.8.2";
}

}  // namespace windows
