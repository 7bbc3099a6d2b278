/*
 * Builds the Help window: a read-only, scrolling text pane with seven topic links beside it and a
 * home-page link beneath it. bindLink gives every link label its four mouse handlers by wrapping
 * member-function pointers in lambdas that capture this. Entering or leaving a link swaps the
 * cursor. Releasing a link either opens the home page or loads a topic's text into the pane
 * through showTopic. Event_Open applies the font globals and shows the opening help text.
 */
#include "wHelp.h"

#include "Product.h"
#include "Resources.h"
#include "mGlobals.h"

namespace windows {

using namespace assets;

// Every call goes through the current runtime's implicitInstance, so all callers share whatever
// wHelp instance it keeps.
class wHelp& wHelp() { return fw::Runtime::current().implicitInstance<class wHelp>(); }

void wHelp::Layout() {
  // The minimum and maximum equal the size, so the window cannot be resized.
  applyFrame({.width = 700, .height = 500, .minWidth = 700, .minHeight = 500, .maxWidth = 700, .maxHeight = 500,
              .title = "Help", .hasBackColor = true});
}

void wHelp::CreateControls() { _CreateControls0(); }

void wHelp::_CreateControls0() {
  add(EditField1, "EditField1", nullptr, 201, 8, 493, 461);
  EditField1.ReadOnly = true;
  EditField1.Multiline = true;
  EditField1.Border = true;
  EditField1.ScrollbarVertical = true;
  EditField1.TextAlign = fw::AlignLeft;
  EditField1.TextColor = fw::RGB(0, 0, 0);
  EditField1.BackColor = fw::RGB(255, 255, 255);
  EditField1.TextFont = "Geneva";
  EditField1.TextSize = 12;
  // Left empty here; Event_Open fills the pane, so no text shows until the window opens.
  EditField1.Text = "";

  // Every link label is 20 pixels high, underlined and Geneva 12, in the given colour and
  // alignment; mAppearanceUpdate later overrides the font and size.
  auto link = [this](fw::StaticText& t, const char* name, int left, int top, int width, const char* text,
                     int align, fw::Color colour) {
    add(t, name, nullptr, left, top, width, 20);
    t.Text = text;
    t.applyStyle({.font = "Geneva", .size = 12, .color = colour, .align = align, .underline = true});
  };
  const fw::Color blue = fw::RGB(0, 0, 255);
  // The home-page link is red and centred under the pane. Its "-" text is replaced with
  // app::kHomePage by mAppearanceUpdate.
  link(StaticText1, "StaticText1", 201, 473, 493, "-", fw::AlignCenter, fw::RGB(255, 0, 0));
  bindLink(StaticText1, &wHelp::StaticText1_MouseEnter, &wHelp::StaticText1_MouseExit,
           &wHelp::StaticText1_MouseDown, &wHelp::StaticText1_MouseUp);

  link(StaticText2, "StaticText2", 20, 32, 175, "General Information", fw::AlignLeft, blue);
  bindLink(StaticText2, &wHelp::StaticText2_MouseEnter, &wHelp::StaticText2_MouseExit,
           &wHelp::StaticText2_MouseDown, &wHelp::StaticText2_MouseUp);

  link(StaticText3, "StaticText3", 20, 62, 175, "System Requirements", fw::AlignLeft, blue);
  bindLink(StaticText3, &wHelp::StaticText3_MouseEnter, &wHelp::StaticText3_MouseExit,
           &wHelp::StaticText3_MouseDown, &wHelp::StaticText3_MouseUp);

  link(StaticText4, "StaticText4", 20, 92, 175, "What's new in this version?", fw::AlignLeft, blue);
  bindLink(StaticText4, &wHelp::StaticText4_MouseEnter, &wHelp::StaticText4_MouseExit,
           &wHelp::StaticText4_MouseDown, &wHelp::StaticText4_MouseUp);

  link(StaticText5, "StaticText5", 20, 122, 175, "Frequently Asked Questions", fw::AlignLeft, blue);
  bindLink(StaticText5, &wHelp::StaticText5_MouseEnter, &wHelp::StaticText5_MouseExit,
           &wHelp::StaticText5_MouseDown, &wHelp::StaticText5_MouseUp);

  link(StaticText7, "StaticText7", 20, 219, 175, "Support", fw::AlignLeft, blue);
  bindLink(StaticText7, &wHelp::StaticText7_MouseEnter, &wHelp::StaticText7_MouseExit,
           &wHelp::StaticText7_MouseDown, &wHelp::StaticText7_MouseUp);

  link(StaticText8, "StaticText8", 20, 249, 175, "Use and Distribution", fw::AlignLeft, blue);
  bindLink(StaticText8, &wHelp::StaticText8_MouseEnter, &wHelp::StaticText8_MouseExit,
           &wHelp::StaticText8_MouseDown, &wHelp::StaticText8_MouseUp);

  link(StaticText9, "StaticText9", 20, 279, 175, "Other Titles", fw::AlignLeft, blue);
  bindLink(StaticText9, &wHelp::StaticText9_MouseEnter, &wHelp::StaticText9_MouseExit,
           &wHelp::StaticText9_MouseDown, &wHelp::StaticText9_MouseUp);
}

void wHelp::Event_Open() {
  mAppearanceUpdate();
  EditField1.Text = ReadMeFirstMac0();
}

// Runs from Event_Open. The pane and the home-page link get the global size plus 2, and the topic
// links get the size as is. Example: with iTheFontSize 12, the pane and home link are 14 and the
// seven topic links are 12.
void wHelp::mAppearanceUpdate() {
  EditField1.TextFont = mGlobals::sTheFont;
  EditField1.TextSize = mGlobals::iTheFontSize + 2;
  StaticText1.TextFont = mGlobals::sTheFont;
  StaticText1.TextSize = mGlobals::iTheFontSize + 2;
  for (fw::StaticText* t :
       {&StaticText2, &StaticText3, &StaticText4, &StaticText5, &StaticText7, &StaticText8, &StaticText9}) {
    t->TextFont = mGlobals::sTheFont;
    t->TextSize = mGlobals::iTheFontSize;
  }
  // The home-page text is written here rather than at creation, so it is set again each time the
  // appearance is updated.
  StaticText1.Text = app::kHomePage;
}

// ---- the link family

void wHelp::bindLink(fw::StaticText& label, void (wHelp::*enter)(), void (wHelp::*exit)(),
                     bool (wHelp::*down)(int, int), void (wHelp::*up)(int, int)) {
  // Each lambda captures this and a copy of the member pointer, so one helper serves all eight
  // labels; the lambdas must not be called after the window is gone.
  label.MouseEnter = [this, enter] { (this->*enter)(); };
  label.MouseExit = [this, exit] { (this->*exit)(); };
  // The handler's boolean is passed back so the runtime sees the true that every link press
  // returns.
  label.MouseDown = [this, down](int x, int y) { return (this->*down)(x, y); };
  label.MouseUp = [this, up](int x, int y) { (this->*up)(x, y); };
}

void wHelp::linkEnter(fw::StaticText& label) { label.MouseCursor = fw::Cursors::FingerPointer; }
void wHelp::linkExit(fw::StaticText& label) { label.MouseCursor = fw::Cursors::StandardPointer; }

// Replaces the whole pane text with what the topic function returns, then asks the pane to
// repaint.
void wHelp::showTopic(std::string (*helpText)()) {
  EditField1.Text = helpText();
  EditField1.Refresh(true);
}

// A press answers true so that its release, wherever it happens, comes back
// as MouseUp: pressing a link and letting go elsewhere still follows it.
bool wHelp::StaticText1_MouseDown(int, int) { return true; }
// Opens app::kHomePage through fw::ShowURL, whatever text the label happens to show.
void wHelp::StaticText1_MouseUp(int, int) { fw::ShowURL(app::kHomePage); }
void wHelp::StaticText1_MouseEnter() { linkEnter(StaticText1); }
void wHelp::StaticText1_MouseExit() { linkExit(StaticText1); }

void wHelp::StaticText2_MouseEnter() { linkEnter(StaticText2); }
void wHelp::StaticText2_MouseExit() { linkExit(StaticText2); }
bool wHelp::StaticText2_MouseDown(int, int) { return true; }
// General Information shows ReadMeFirstMac1, while Event_Open starts the pane on ReadMeFirstMac0,
// so the first text seen is not any link's topic.
void wHelp::StaticText2_MouseUp(int, int) { showTopic(ReadMeFirstMac1); }

void wHelp::StaticText3_MouseEnter() { linkEnter(StaticText3); }
void wHelp::StaticText3_MouseExit() { linkExit(StaticText3); }
bool wHelp::StaticText3_MouseDown(int, int) { return true; }
void wHelp::StaticText3_MouseUp(int, int) { showTopic(ReadMeFirstMac2); }

void wHelp::StaticText4_MouseEnter() { linkEnter(StaticText4); }
void wHelp::StaticText4_MouseExit() { linkExit(StaticText4); }
bool wHelp::StaticText4_MouseDown(int, int) { return true; }
void wHelp::StaticText4_MouseUp(int, int) { showTopic(ReadMeFirstMac3); }

void wHelp::StaticText5_MouseEnter() { linkEnter(StaticText5); }
void wHelp::StaticText5_MouseExit() { linkExit(StaticText5); }
bool wHelp::StaticText5_MouseDown(int, int) { return true; }
void wHelp::StaticText5_MouseUp(int, int) { showTopic(ReadMeFirstMac4); }

void wHelp::StaticText7_MouseEnter() { linkEnter(StaticText7); }
bool wHelp::StaticText7_MouseDown(int, int) { return true; }
// Support and Use and Distribution load ReadMeFirst6 and ReadMeFirst7, named without "Mac" unlike
// the other topics.
void wHelp::StaticText7_MouseUp(int, int) { showTopic(ReadMeFirst6); }
void wHelp::StaticText7_MouseExit() { linkExit(StaticText7); }

void wHelp::StaticText8_MouseEnter() { linkEnter(StaticText8); }
void wHelp::StaticText8_MouseExit() { linkExit(StaticText8); }
bool wHelp::StaticText8_MouseDown(int, int) { return true; }
void wHelp::StaticText8_MouseUp(int, int) { showTopic(ReadMeFirst7); }

void wHelp::StaticText9_MouseEnter() { linkEnter(StaticText9); }
void wHelp::StaticText9_MouseExit() { linkExit(StaticText9); }
bool wHelp::StaticText9_MouseDown(int, int) { return true; }
// Other Titles loads ReadMeFirstMac8.
void wHelp::StaticText9_MouseUp(int, int) { showTopic(ReadMeFirstMac8); }

}  // namespace windows
