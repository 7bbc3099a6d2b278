// The About, Preferences and Help windows, through the menu commands that show them.
#include <gtest/gtest.h>

#include "App.h"
#include "BundleTest.h"
#include "Harness.h"
#include "MenuBar1.h"
#include "Product.h"
#include "Resources.h"
#include "mGlobals.h"
#include "wAbout.h"
#include "wHelp.h"
#include "wMemoryGame.h"
#include "wPreferences.h"

using namespace testing_support;
using fw::RGB;

namespace {

// Each test gets a bundle from BundleTest, runs start-up and lets 3000 ms of backend time pass. An
// ASSERT failure in SetUp ends the test before its body runs, so every test body can rely on
// start-up having succeeded and bRotateFinished being true.
class WindowsTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    ASSERT_TRUE(h.startProgram());
    h.backend.advance(3000);  // past the opening animation
    ASSERT_TRUE(mGlobals::bRotateFinished);
  }
  // Looks a window up by its class-name string and casts it. The result is null both when no such
  // window exists and when the window found is not a W, so tests check for null before use.
  template <class W>
  W* open(const char* className) {
    return dynamic_cast<W*>(h.runtime.findWindow(className));
  }
};

// One expected control. A parent of "" means the control sits on the window itself; otherwise the
// field names the control that contains it.
struct ControlRow {
  const char* name;
  fw::ControlKind kind;
  const char* parent;  // "" for the window
  int left, top, width, height;
};

// Controls are matched by position in w.controls(), so rows must be listed in creation order, not
// layout order. The size ASSERT runs first so indexing never goes past the shorter list, and,
// being in a void helper, it returns only from the helper. Each control must also be visible and
// enabled.
void expectControls(fw::Window& w, const std::vector<ControlRow>& rows) {
  ASSERT_EQ(w.controls().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ControlRow& r = rows[i];
    SCOPED_TRACE(r.name);
    fw::Control* c = w.controls()[i];
    EXPECT_EQ(c->name(), r.name) << "creation order";
    EXPECT_EQ(c->kind(), r.kind);
    EXPECT_EQ(c->parent() ? c->parent()->name() : std::string(), r.parent);
    EXPECT_EQ(c->Left.get(), r.left);
    EXPECT_EQ(c->Top.get(), r.top);
    EXPECT_EQ(c->Width.get(), r.width);
    EXPECT_EQ(c->Height.get(), r.height);
    EXPECT_TRUE(c->Visible.get());
    EXPECT_TRUE(c->Enabled.get());
  }
}

}  // namespace

// ---------------------------------------------------------------- About

TEST_F(WindowsTest, AboutCommandShowsTheAboutWindowOnce) {
  // The lookup before the command shows that start-up did not already make the window.
  EXPECT_EQ(open<class windows::wAbout>("wAbout.wAbout"), nullptr) << "nothing is made before the command";
  h.backend.chooseMenu("AppleAbout");
  auto* about = open<class windows::wAbout>("wAbout.wAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(h.runtime.frontWindow(), about);

  // Frame.
  EXPECT_EQ(about->MenuBar.get(), &app::MenuBar1());
  // MinWidth equal to Width and MaxHeight equal to Height, together with Resizeable false, hold
  // the window at 603 by 288.
  EXPECT_EQ(about->Width.get(), 603);
  EXPECT_EQ(about->Height.get(), 288);
  EXPECT_EQ(about->MinWidth.get(), 603);
  EXPECT_EQ(about->MaxHeight.get(), 288);
  EXPECT_FALSE(about->Resizeable.get());
  EXPECT_EQ(about->Title.get(), "About");
  EXPECT_TRUE(about->HasBackColor.get());
  EXPECT_EQ(about->BackColor.get(), RGB(255, 255, 255));
  EXPECT_TRUE(about->CloseButton.get());
  EXPECT_TRUE(about->MinimizeButton.get());
  EXPECT_FALSE(about->MaximizeButton.get());

  // StaticText3 is the only control whose parent is Canvas1. StaticText2 is listed before
  // StaticText1 because that is the creation order.
  expectControls(*about, {
                             {"Canvas1", fw::ControlKind::Canvas, "", 9, 5, 580, 204},
                             {"StaticText3", fw::ControlKind::StaticText, "Canvas1", 303, 80, 100, 20},
                             {"StaticText2", fw::ControlKind::StaticText, "", 16, 237, 452, 63},
                             {"StaticText1", fw::ControlKind::StaticText, "", 16, 215, 438, 12},
                         });
  // The backdrop must be the very picture the asset accessor returns, and ID 168 ties it to the
  // fixture picture of that ID.
  EXPECT_EQ(about->Canvas1.Backdrop.get(), assets::QELMemorySplash());
  ASSERT_TRUE(about->Canvas1.Backdrop.get());
  EXPECT_EQ(about->Canvas1.Backdrop.get()->id, 168);
  EXPECT_EQ(about->StaticText1.Text.get(), "TAVO QEL Memory Game v1.8.2");
  EXPECT_EQ(about->StaticText3.Text.get(), "version1.8.2");
  EXPECT_EQ(about->StaticText2.Text.get(), windows::kAboutCredits);
  EXPECT_TRUE(about->StaticText2.Multiline.get());
  // With sAppFont emptied by resetProgramState, all three labels use Geneva at 10.
  for (fw::StaticText* t : {&about->StaticText1, &about->StaticText2, &about->StaticText3}) {
    EXPECT_EQ(t->TextFont.get(), "Geneva");
    EXPECT_EQ(t->TextSize.get(), 10);
    EXPECT_EQ(t->TextColor.get(), RGB(0, 0, 0));
  }

  // Again while open: the same window, brought to the front, no second Open.
  about->StaticText3.Text = "changed";
  // StaticText3 was changed before this second command as a probe: a second Open, or a new window,
  // would bring back the start text or a different pointer.
  h.backend.chooseMenu("AppleAbout");
  EXPECT_EQ(open<class windows::wAbout>("wAbout.wAbout"), about);
  EXPECT_EQ(about->StaticText3.Text.get(), "changed");
}

TEST_F(WindowsTest, AboutTakesTheApplicationFontButKeepsItsSize) {
  // Set before the command, so the window reads it when it opens; only the font follows it, and
  // the size stays at 10.
  mGlobals::sAppFont = "Palatino";
  h.backend.chooseMenu("AppleAbout");
  auto* about = open<class windows::wAbout>("wAbout.wAbout");
  ASSERT_NE(about, nullptr);
  for (fw::StaticText* t : {&about->StaticText1, &about->StaticText2, &about->StaticText3}) {
    EXPECT_EQ(t->TextFont.get(), "Palatino");
    EXPECT_EQ(t->TextSize.get(), 10);
  }
}

TEST_F(WindowsTest, ClosedWindowsAreMadeAnewByTheirCommand) {
  // Each command's window is taken as the front window after the command, and the class-name check
  // against the main game window shows that the command brought its own window forward. Closing
  // must destroy the window without quitting, the same command must build it again, and the
  // backend must record no exception across all three rounds.
  for (const char* command : {"AppleAbout", "HelpHelp", "ApplePreferences"}) {
    SCOPED_TRACE(command);
    h.backend.chooseMenu(command);
    fw::Window* first = h.runtime.frontWindow();
    ASSERT_NE(first, nullptr);
    const std::string name = first->className();
    ASSERT_NE(name, "wMemoryGame.wMemoryGame");
    h.backend.requestClose(*first);
    EXPECT_EQ(h.runtime.findWindow(name), nullptr) << "the close box destroys it";
    EXPECT_FALSE(h.runtime.quitting());
    h.backend.chooseMenu(command);
    EXPECT_NE(h.runtime.findWindow(name), nullptr);
  }
  EXPECT_TRUE(h.backend.exceptions.empty());
}

// ---------------------------------------------------------------- Preferences

TEST_F(WindowsTest, PreferencesWindowLayout) {
  h.backend.chooseMenu("ApplePreferences");
  auto* prefs = open<class windows::wPreferences>("wPreferences.wPreferences");
  ASSERT_NE(prefs, nullptr);
  // Unlike About, Preferences has no menu bar and no back colour.
  EXPECT_EQ(prefs->MenuBar.get(), nullptr);
  EXPECT_EQ(prefs->Width.get(), 292);
  EXPECT_EQ(prefs->Height.get(), 260);
  EXPECT_FALSE(prefs->Resizeable.get());
  EXPECT_EQ(prefs->Title.get(), "Preferences");
  EXPECT_FALSE(prefs->HasBackColor.get());
  EXPECT_TRUE(prefs->CloseButton.get());
  // RadioButton1 and 2 belong to GroupBox1 and RadioButton3 and 4 to GroupBox2, the pairing the
  // exclusivity checks later rely on. Rectangle1's left of -56 puts 56 of its 86 pixels outside
  // the window.
  expectControls(*prefs, {
                             {"GroupBox1", fw::ControlKind::GroupBox, "", 40, 137, 242, 110},
                             {"RadioButton1", fw::ControlKind::RadioButton, "GroupBox1", 61, 171, 204, 20},
                             {"RadioButton2", fw::ControlKind::RadioButton, "GroupBox1", 61, 202, 210, 25},
                             {"GroupBox2", fw::ControlKind::GroupBox, "", 40, 14, 242, 106},
                             {"RadioButton3", fw::ControlKind::RadioButton, "GroupBox2", 61, 44, 80, 20},
                             {"RadioButton4", fw::ControlKind::RadioButton, "GroupBox2", 61, 76, 80, 20},
                             {"Rectangle1", fw::ControlKind::Rectangle, "", -56, 0, 86, 281},
                         });
  EXPECT_EQ(prefs->GroupBox1.Caption.get(), "Speech");
  EXPECT_EQ(prefs->GroupBox2.Caption.get(), "Sounds");
  EXPECT_EQ(prefs->RadioButton1.Caption.get(), "On");
  EXPECT_EQ(prefs->RadioButton2.Caption.get(), "Off");
  EXPECT_EQ(prefs->RadioButton3.Caption.get(), "On");
  EXPECT_EQ(prefs->RadioButton4.Caption.get(), "Off");
  EXPECT_EQ(prefs->Rectangle1.FillColor.get(), RGB(255, 0, 0));
  EXPECT_EQ(prefs->Rectangle1.TopLeftColor.get(), RGB(255, 0, 0));
  EXPECT_EQ(prefs->Rectangle1.BottomRightColor.get(), RGB(255, 0, 0));
  EXPECT_EQ(prefs->Rectangle1.BorderWidth.get(), 1);
}

TEST_F(WindowsTest, PreferencesOpenShowingTheCurrentSettings) {
  // Only "VoicePattern" turns speech On; any other mode, including an unknown one such as
  // "SomethingElse", shows speech Off. The sound pair follows bSoundOn alone.
  struct Case {
    const char* mode;
    bool sound;
    bool speechOn, speechOff, soundOn, soundOff;
  } cases[] = {
      {"VoicePattern", true, true, false, true, false},
      {"ColoredPattern", false, false, true, false, true},
      {"SomethingElse", true, false, true, true, false},
  };
  // The globals are set before each open, and the window is closed at the end of each case, so the
  // next command makes a fresh window that reads them again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    mGlobals::sGameMode = c.mode;
    mGlobals::bSoundOn = c.sound;
    h.backend.chooseMenu("ApplePreferences");
    auto* prefs = open<class windows::wPreferences>("wPreferences.wPreferences");
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->RadioButton1.Value.get(), c.speechOn);
    EXPECT_EQ(prefs->RadioButton2.Value.get(), c.speechOff);
    EXPECT_EQ(prefs->RadioButton3.Value.get(), c.soundOn);
    EXPECT_EQ(prefs->RadioButton4.Value.get(), c.soundOff);
    h.backend.requestClose(*prefs);
  }
}

TEST_F(WindowsTest, EachChoiceSetsItsSettingAtOnce) {
  h.backend.chooseMenu("ApplePreferences");
  auto* prefs = open<class windows::wPreferences>("wPreferences.wPreferences");
  ASSERT_NE(prefs, nullptr);
  auto& game = game::wMemoryGame();
  // The first click changes only speech, yet sound is expected on, so the test relies on start-up
  // having left bSoundOn true. Each button writes its global the moment it is clicked, and the
  // speech choice relabels pbShowMe on the game window.
  struct Step {
    const char* button;
    const char* mode;
    bool sound;
    const char* caption;
  } steps[] = {
      {"RadioButton2", "ColoredPattern", true, "Show Me The Pattern"},
      {"RadioButton4", "ColoredPattern", false, "Show Me The Pattern"},
      {"RadioButton1", "VoicePattern", false, "Tell Me The Pattern"},
      {"RadioButton3", "VoicePattern", true, "Tell Me The Pattern"},
      {"RadioButton3", "VoicePattern", true, "Tell Me The Pattern"},  // already selected: same state
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.button);
    ASSERT_TRUE(h.backend.click(*prefs, s.button));
    EXPECT_EQ(mGlobals::sGameMode, s.mode);
    EXPECT_EQ(mGlobals::bSoundOn, s.sound);
    EXPECT_EQ(game.pbShowMe.Caption.get(), s.caption);
    // The two pairs stay exclusive on their own.
    EXPECT_NE(prefs->RadioButton1.Value.get(), prefs->RadioButton2.Value.get());
    EXPECT_NE(prefs->RadioButton3.Value.get(), prefs->RadioButton4.Value.get());
  }

  // Closed and opened again: the last choice shows, not the start values.
  h.backend.click(*prefs, "RadioButton2");
  h.backend.click(*prefs, "RadioButton4");
  h.backend.requestClose(*prefs);
  h.backend.chooseMenu("ApplePreferences");
  // The window is looked up again because closing destroyed the old one. Both Off buttons being
  // set shows that Open reads the globals instead of going back to fixed start values.
  prefs = open<class windows::wPreferences>("wPreferences.wPreferences");
  ASSERT_NE(prefs, nullptr);
  EXPECT_TRUE(prefs->RadioButton2.Value.get());
  EXPECT_TRUE(prefs->RadioButton4.Value.get());
}

TEST_F(WindowsTest, AChoiceMadeMidTurnTakesEffectAtTheNextTick) {
  // New Game enables Show Me, and pressing it starts the presentation under voice mode. The switch
  // to colour falls between that press and the first tick, so the lit colour and the empty
  // sPattern show that the mode is read at the tick, not at the press.
  auto& game = game::wMemoryGame();
  h.backend.chooseMenu("FileNewGame");
  ASSERT_TRUE(game.pbShowMe.Enabled.get());
  // Two steps into the pattern so the presentation has more than one tick.
  h.backend.click(game, "pbShowMe");
  h.backend.chooseMenu("ApplePreferences");
  auto* prefs = open<class windows::wPreferences>("wPreferences.wPreferences");
  ASSERT_NE(prefs, nullptr);
  h.backend.click(*prefs, "RadioButton2");  // colour from now on
  h.backend.advance(1);                     // the voice-mode period set at the press
  const int slot = game.iPattern[0];
  EXPECT_NE(game.slot(slot).frame.FillColor.get(), RGB(255, 255, 255)) << "the step lights in colour";
  EXPECT_EQ(game.sPattern, "") << "no word was collected";
}

// ---------------------------------------------------------------- Help

TEST_F(WindowsTest, HelpOpensWithItsStartTextAndTopics) {
  h.backend.chooseMenu("HelpHelp");
  auto* help = open<class windows::wHelp>("wHelp.wHelp");
  ASSERT_NE(help, nullptr);
  // Like Preferences, Help has no menu bar.
  EXPECT_EQ(help->MenuBar.get(), nullptr);
  EXPECT_EQ(help->Width.get(), 700);
  EXPECT_EQ(help->Height.get(), 500);
  EXPECT_FALSE(help->Resizeable.get());
  EXPECT_EQ(help->Title.get(), "Help");
  EXPECT_EQ(help->BackColor.get(), RGB(255, 255, 255));

  expectControls(*help, {
                            {"EditField1", fw::ControlKind::EditField, "", 201, 8, 493, 461},
                            {"StaticText1", fw::ControlKind::StaticText, "", 201, 473, 493, 20},
                            {"StaticText2", fw::ControlKind::StaticText, "", 20, 32, 175, 20},
                            {"StaticText3", fw::ControlKind::StaticText, "", 20, 62, 175, 20},
                            {"StaticText4", fw::ControlKind::StaticText, "", 20, 92, 175, 20},
                            {"StaticText5", fw::ControlKind::StaticText, "", 20, 122, 175, 20},
                            {"StaticText7", fw::ControlKind::StaticText, "", 20, 219, 175, 20},
                            {"StaticText8", fw::ControlKind::StaticText, "", 20, 249, 175, 20},
                            {"StaticText9", fw::ControlKind::StaticText, "", 20, 279, 175, 20},
                        });
  // The start text is the ReadMeFirstMac0 asset, which the fixture stores as text 171, hence "help
  // text 171".
  EXPECT_EQ(help->EditField1.Text.get(), assets::ReadMeFirstMac0());
  EXPECT_EQ(help->EditField1.Text.get(), "help text 171");
  EXPECT_TRUE(help->EditField1.ReadOnly.get());
  EXPECT_TRUE(help->EditField1.Multiline.get());
  EXPECT_TRUE(help->EditField1.ScrollbarVertical.get());
  EXPECT_EQ(help->EditField1.TextFont.get(), "Geneva");
  EXPECT_EQ(help->EditField1.TextSize.get(), 14);

  // The bottom label shows the home-page address itself, styled as a centred, red, underlined
  // link.
  EXPECT_EQ(help->StaticText1.Text.get(), app::kHomePage);
  EXPECT_EQ(help->StaticText1.TextColor.get(), RGB(255, 0, 0));
  EXPECT_EQ(help->StaticText1.TextAlign.get(), fw::AlignCenter);
  EXPECT_TRUE(help->StaticText1.Underline.get());
  EXPECT_EQ(help->StaticText1.TextSize.get(), 14);

  // titles and topics are parallel arrays: entry i of one pairs with entry i of the other, and all
  // seven are styled as blue, underlined, left-aligned Geneva 12.
  const char* titles[] = {"General Information", "System Requirements", "What's new in this version?",
                          "Frequently Asked Questions", "Support", "Use and Distribution", "Other Titles"};
  fw::StaticText* topics[] = {&help->StaticText2, &help->StaticText3, &help->StaticText4, &help->StaticText5,
                              &help->StaticText7, &help->StaticText8, &help->StaticText9};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(titles[i]);
    EXPECT_EQ(topics[i]->Text.get(), titles[i]);
    EXPECT_EQ(topics[i]->TextColor.get(), RGB(0, 0, 255));
    EXPECT_TRUE(topics[i]->Underline.get());
    EXPECT_EQ(topics[i]->TextAlign.get(), fw::AlignLeft);
    EXPECT_EQ(topics[i]->TextFont.get(), "Geneva");
    EXPECT_EQ(topics[i]->TextSize.get(), 12);
  }
}

TEST_F(WindowsTest, EachTopicShowsItsTextAlsoWhenReleasedElsewhere) {
  h.backend.chooseMenu("HelpHelp");
  auto* help = open<class windows::wHelp>("wHelp.wHelp");
  ASSERT_NE(help, nullptr);
  // Each label maps to the fixture text whose ID is listed here; the IDs do not follow label
  // order.
  struct Topic {
    const char* label;
    int id;
  } topics[] = {{"StaticText2", 172}, {"StaticText3", 173}, {"StaticText4", 174}, {"StaticText5", 175},
                {"StaticText7", 169}, {"StaticText8", 170}, {"StaticText9", 176}};
  for (const auto& t : topics) {
    SCOPED_TRACE(t.label);
    // refreshed is cleared per topic, so only this press can account for the single EditField1
    // refresh.
    h.backend.refreshed.clear();
    ASSERT_TRUE(h.backend.press(*help, t.label));
    // The release lands far outside the label, so the topic must switch on the press itself, not
    // only on a click completed over the label.
    h.backend.release(-300, 900);  // dragged off the label
    EXPECT_EQ(help->EditField1.Text.get(), "help text " + std::to_string(t.id));
    EXPECT_EQ(h.backend.refreshed, std::vector<std::string>{"wHelp.wHelp.EditField1"});
  }
  // The same topic twice sets the same text again.
  h.backend.click(*help, "StaticText2");
  h.backend.click(*help, "StaticText2");
  EXPECT_EQ(help->EditField1.Text.get(), "help text 172");
  // Topic labels never hand a URL to the backend.
  EXPECT_TRUE(h.backend.urls.empty());
}

TEST_F(WindowsTest, HomePageLinkOpensTheBrowserAndLeavesThePane) {
  h.backend.chooseMenu("HelpHelp");
  auto* help = open<class windows::wHelp>("wHelp.wHelp");
  ASSERT_NE(help, nullptr);
  // The text is copied before the click, so the later comparison proves the link leaves the pane
  // untouched.
  const std::string before = help->EditField1.Text;
  h.backend.click(*help, "StaticText1");
  // Exactly one URL, the home page, reaches the backend.
  EXPECT_EQ(h.backend.urls, std::vector<std::string>{app::kHomePage});
  EXPECT_EQ(help->EditField1.Text.get(), before);
}

TEST_F(WindowsTest, EveryLinkShowsThePointingFingerWhileThePointerIsOverIt) {
  h.backend.chooseMenu("HelpHelp");
  auto* help = open<class windows::wHelp>("wHelp.wHelp");
  ASSERT_NE(help, nullptr);
  for (const char* label : {"StaticText1", "StaticText2", "StaticText3", "StaticText4", "StaticText5",
                            "StaticText7", "StaticText8", "StaticText9"}) {
    SCOPED_TRACE(label);
    // Cleared per label, so the size check counts only this hover and unhover: the finger on
    // entry, then the standard pointer on exit, in that order.
    h.backend.cursors.clear();
    h.backend.hover(*help, label);
    EXPECT_EQ(help->control(label)->MouseCursor.get(), fw::MouseCursor::FingerPointer);
    h.backend.unhover();
    EXPECT_EQ(help->control(label)->MouseCursor.get(), fw::MouseCursor::StandardPointer);
    ASSERT_EQ(h.backend.cursors.size(), 2u);
    EXPECT_EQ(h.backend.cursors[0].control, label);
    EXPECT_EQ(h.backend.cursors[0].cursor, fw::MouseCursor::FingerPointer);
    EXPECT_EQ(h.backend.cursors[1].cursor, fw::MouseCursor::StandardPointer);
  }
}

TEST_F(WindowsTest, AnEmptyHelpTextLeavesThePaneEmpty) {
  // Every text of this fixture is present; an empty one is served as read.
  assets::cache::texts[3].loaded = true;  // "General Information"
  assets::cache::texts[3]._permatext.clear();
  h.backend.chooseMenu("HelpHelp");
  auto* help = open<class windows::wHelp>("wHelp.wHelp");
  ASSERT_NE(help, nullptr);
  h.backend.click(*help, "StaticText2");
  EXPECT_EQ(help->EditField1.Text.get(), "");
  // A neighbouring topic still shows its own text, so the empty entry affects only its own topic.
  h.backend.click(*help, "StaticText3");
  EXPECT_EQ(help->EditField1.Text.get(), "help text 173");
}

TEST_F(WindowsTest, HelpReopenedAfterCloseShowsTheStartTextAgain) {
  h.backend.chooseMenu("HelpHelp");
  auto* help = open<class windows::wHelp>("wHelp.wHelp");
  ASSERT_NE(help, nullptr);
  h.backend.click(*help, "StaticText5");
  // Choosing Help while the window is open reuses it without resetting the pane; only a window
  // made after a close starts again at text 171.
  h.backend.chooseMenu("HelpHelp");
  EXPECT_EQ(help->EditField1.Text.get(), "help text 175") << "shown again while open: the pane keeps its topic";
  h.backend.requestClose(*help);
  h.backend.chooseMenu("HelpHelp");
  help = open<class windows::wHelp>("wHelp.wHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->EditField1.Text.get(), "help text 171");
}
