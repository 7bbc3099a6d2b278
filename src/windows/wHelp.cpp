#include "wHelp.h"

#include "Product.h"
#include "Resources.h"
#include "mGlobals.h"

namespace windows {

using namespace assets;

class wHelp& wHelp() { return fw::Runtime::current().implicitInstance<class wHelp>(); }

void wHelp::Layout() {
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
  EditField1.Text = "";

  auto link = [this](fw::StaticText& t, const char* name, int left, int top, int width, const char* text,
                     int align, fw::Color colour) {
    add(t, name, nullptr, left, top, width, 20);
    t.Text = text;
    t.TextFont = "Geneva";
    t.TextSize = 12;
    t.TextAlign = align;
    t.TextColor = colour;
    t.Underline = true;
    t.Multiline = false;
  };
  const fw::Color blue = fw::RGB(0, 0, 255);
  link(StaticText1, "StaticText1", 201, 473, 493, "-", fw::AlignCenter, fw::RGB(255, 0, 0));
  StaticText1.MouseDown = [this](int x, int y) { return StaticText1_MouseDown(x, y); };
  StaticText1.MouseUp = [this](int x, int y) { StaticText1_MouseUp(x, y); };
  StaticText1.MouseEnter = [this] { StaticText1_MouseEnter(); };
  StaticText1.MouseExit = [this] { StaticText1_MouseExit(); };

  link(StaticText2, "StaticText2", 20, 32, 175, "General Information", fw::AlignLeft, blue);
  StaticText2.MouseEnter = [this] { StaticText2_MouseEnter(); };
  StaticText2.MouseExit = [this] { StaticText2_MouseExit(); };
  StaticText2.MouseDown = [this](int x, int y) { return StaticText2_MouseDown(x, y); };
  StaticText2.MouseUp = [this](int x, int y) { StaticText2_MouseUp(x, y); };

  link(StaticText3, "StaticText3", 20, 62, 175, "System Requirements", fw::AlignLeft, blue);
  StaticText3.MouseEnter = [this] { StaticText3_MouseEnter(); };
  StaticText3.MouseExit = [this] { StaticText3_MouseExit(); };
  StaticText3.MouseDown = [this](int x, int y) { return StaticText3_MouseDown(x, y); };
  StaticText3.MouseUp = [this](int x, int y) { StaticText3_MouseUp(x, y); };

  link(StaticText4, "StaticText4", 20, 92, 175, "What's new in this version?", fw::AlignLeft, blue);
  StaticText4.MouseEnter = [this] { StaticText4_MouseEnter(); };
  StaticText4.MouseExit = [this] { StaticText4_MouseExit(); };
  StaticText4.MouseDown = [this](int x, int y) { return StaticText4_MouseDown(x, y); };
  StaticText4.MouseUp = [this](int x, int y) { StaticText4_MouseUp(x, y); };

  link(StaticText5, "StaticText5", 20, 122, 175, "Frequently Asked Questions", fw::AlignLeft, blue);
  StaticText5.MouseEnter = [this] { StaticText5_MouseEnter(); };
  StaticText5.MouseExit = [this] { StaticText5_MouseExit(); };
  StaticText5.MouseDown = [this](int x, int y) { return StaticText5_MouseDown(x, y); };
  StaticText5.MouseUp = [this](int x, int y) { StaticText5_MouseUp(x, y); };

  link(StaticText7, "StaticText7", 20, 219, 175, "Support", fw::AlignLeft, blue);
  StaticText7.MouseEnter = [this] { StaticText7_MouseEnter(); };
  StaticText7.MouseDown = [this](int x, int y) { return StaticText7_MouseDown(x, y); };
  StaticText7.MouseUp = [this](int x, int y) { StaticText7_MouseUp(x, y); };
  StaticText7.MouseExit = [this] { StaticText7_MouseExit(); };

  link(StaticText8, "StaticText8", 20, 249, 175, "Use and Distribution", fw::AlignLeft, blue);
  StaticText8.MouseEnter = [this] { StaticText8_MouseEnter(); };
  StaticText8.MouseExit = [this] { StaticText8_MouseExit(); };
  StaticText8.MouseDown = [this](int x, int y) { return StaticText8_MouseDown(x, y); };
  StaticText8.MouseUp = [this](int x, int y) { StaticText8_MouseUp(x, y); };

  link(StaticText9, "StaticText9", 20, 279, 175, "Other Titles", fw::AlignLeft, blue);
  StaticText9.MouseEnter = [this] { StaticText9_MouseEnter(); };
  StaticText9.MouseExit = [this] { StaticText9_MouseExit(); };
  StaticText9.MouseDown = [this](int x, int y) { return StaticText9_MouseDown(x, y); };
  StaticText9.MouseUp = [this](int x, int y) { StaticText9_MouseUp(x, y); };
}

void wHelp::Event_Open() {
  mAppearanceUpdate();
  EditField1.Text = ReadMeFirstMac0();
}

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
  StaticText1.Text = app::kHomePage;
}

// ---- the link family

void wHelp::linkEnter(fw::StaticText& label) { label.MouseCursor = fw::Cursors::FingerPointer; }
void wHelp::linkExit(fw::StaticText& label) { label.MouseCursor = fw::Cursors::StandardPointer; }

void wHelp::showTopic(std::string (*helpText)()) {
  EditField1.Text = helpText();
  EditField1.Refresh(true);
}

// A press answers true so that its release, wherever it happens, comes back
// as MouseUp: pressing a link and letting go elsewhere still follows it.
bool wHelp::StaticText1_MouseDown(int, int) { return true; }
void wHelp::StaticText1_MouseUp(int, int) { fw::ShowURL(app::kHomePage); }
void wHelp::StaticText1_MouseEnter() { linkEnter(StaticText1); }
void wHelp::StaticText1_MouseExit() { linkExit(StaticText1); }

void wHelp::StaticText2_MouseEnter() { linkEnter(StaticText2); }
void wHelp::StaticText2_MouseExit() { linkExit(StaticText2); }
bool wHelp::StaticText2_MouseDown(int, int) { return true; }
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
void wHelp::StaticText7_MouseUp(int, int) { showTopic(ReadMeFirst6); }
void wHelp::StaticText7_MouseExit() { linkExit(StaticText7); }

void wHelp::StaticText8_MouseEnter() { linkEnter(StaticText8); }
void wHelp::StaticText8_MouseExit() { linkExit(StaticText8); }
bool wHelp::StaticText8_MouseDown(int, int) { return true; }
void wHelp::StaticText8_MouseUp(int, int) { showTopic(ReadMeFirst7); }

void wHelp::StaticText9_MouseEnter() { linkEnter(StaticText9); }
void wHelp::StaticText9_MouseExit() { linkExit(StaticText9); }
bool wHelp::StaticText9_MouseDown(int, int) { return true; }
void wHelp::StaticText9_MouseUp(int, int) { showTopic(ReadMeFirstMac8); }

}  // namespace windows
