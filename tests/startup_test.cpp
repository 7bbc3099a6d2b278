// Start-up, the application object, the menu bar and the globals.
#include <gtest/gtest.h>

#include <filesystem>

#include "App.h"
#include "Harness.h"
#include "MenuBar1.h"
#include "Product.h"
#include "Resources.h"
#include "mGlobals.h"
#include "wMemoryGame.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The game window's Open shows pbNewGame; its design leaves it hidden.
bool gameWindowOpened(fw::Runtime& rt) {
  // findWindow takes the window's qualified name; a null result, or a window of another class,
  // counts as not opened.
  auto* w = dynamic_cast<class game::wMemoryGame*>(rt.findWindow("wMemoryGame.wMemoryGame"));
  return w && w->pbNewGame.Visible;
}

// These three are set only after every start-up check has passed, so a failed start must leave all
// of them at their zero values.
void expectStartValuesUnset() {
  EXPECT_FALSE(mGlobals::bSoundOn);
  EXPECT_FALSE(mGlobals::bRotateFinished);
  EXPECT_EQ(mGlobals::sGameMode, "");
}

}  // namespace

// A Harness alone, with no bundle and no start-up, leaves every global at its zero value.
TEST(Globals, HoldZeroValuesBeforeStartUp) {
  Harness h;
  EXPECT_EQ(mGlobals::sGameMode, "");
  EXPECT_FALSE(mGlobals::bSoundOn);
  EXPECT_FALSE(mGlobals::bRotateFinished);
  EXPECT_EQ(mGlobals::sAppFont, "");
  EXPECT_EQ(mGlobals::sTheFont, "");
  EXPECT_EQ(mGlobals::iTheFontSize, 0);
  EXPECT_EQ(mGlobals::sPracticeMode, "");
  EXPECT_EQ(mGlobals::iRoundNumber, 0);
  EXPECT_EQ(mGlobals::iStringLength, 0);
  EXPECT_EQ(mGlobals::iScore, 0);
  EXPECT_EQ(mGlobals::iGoal, 0);
}

TEST(StartUp, GoodBundlePassesEveryCheckAndSetsTheStartValues) {
  TempDir dir;
  Harness h;
  // use points the runtime at the bundle before startProgram runs the start-up sequence.
  h.use(makeBundle(dir.path()));
  ASSERT_TRUE(h.startProgram());

  EXPECT_TRUE(h.backend.messages.empty());
  EXPECT_TRUE(h.backend.exceptions.empty());
  EXPECT_TRUE(h.backend.reports.empty()) << "the application's resources were found";
  EXPECT_TRUE(h.backend.loopRan());
  EXPECT_EQ(mGlobals::sAppFont, "Geneva");
  EXPECT_EQ(mGlobals::sTheFont, "Geneva");
  EXPECT_EQ(mGlobals::iTheFontSize, 12);
  EXPECT_TRUE(mGlobals::bSoundOn);
  EXPECT_FALSE(mGlobals::bRotateFinished);
  EXPECT_EQ(mGlobals::sGameMode, "VoicePattern");
  EXPECT_EQ(h.runtime.openResourceForks(), 0) << "the card file is closed again after the marker check";

  // The application object, its menu bar, and the default window.
  EXPECT_EQ(h.runtime.application(), &app::App());
  EXPECT_EQ(app::App().MenuBar, &app::MenuBar1());
  ASSERT_TRUE(gameWindowOpened(h.runtime));
  EXPECT_EQ(h.backend.windowsShown, std::vector<std::string>{"wMemoryGame.wMemoryGame"})
      << "the game window appears once it has opened";
  EXPECT_EQ(game::wMemoryGame().MenuBar.get(), &app::MenuBar1());
  // The game window's Open ran after the application's: it found the font.
  EXPECT_EQ(game::wMemoryGame().efScore.TextFont.get(), "Geneva");

  // The text file type is created during start-up, with an empty extension list and the TEXT type
  // code.
  ASSERT_TRUE(FileTypes::pText);
  EXPECT_EQ(FileTypes::pText->Name, "text");
  EXPECT_EQ(FileTypes::pText->Extensions, "");
  EXPECT_EQ(FileTypes::pText->MacType, "TEXT");
  EXPECT_EQ(FileTypes::pText->MacCreator, "R*ch");
}

// An unanswered "sysv" query lets start-up go on; an answer passes from 4160, labelled 10.4.0,
// upward, while 4153 and -1 fail.
TEST(StartUp, SystemVersionCheck) {
  struct Case {
    const char* what;
    bool answered;
    std::int32_t version;
    bool passes;
  } cases[] = {
      {"not answered", false, 0, true},
      {"10.4.0", true, 4160, true},
      {"10.5", true, 0x1050, true},
      {"10.3.9", true, 4153, false},
      {"negative", true, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Harness h;
    h.use(makeBundle(dir.path()));
    if (c.answered) h.runtime.setGestalt("sysv", c.version);
    EXPECT_EQ(h.startProgram(), c.passes);
    if (c.passes) {
      EXPECT_TRUE(h.backend.messages.empty());
      EXPECT_TRUE(gameWindowOpened(h.runtime));
    } else {
      // On failure only VersionMessage is shown; the empty font shows the version check comes
      // before the fonts are set.
      EXPECT_EQ(h.backend.messages, std::vector<std::string>{app::VersionMessage()});
      EXPECT_EQ(mGlobals::sAppFont, "") << "nothing after the version check runs";
      EXPECT_FALSE(gameWindowOpened(h.runtime));
      expectStartValuesUnset();
    }
  }
}

// kHomePage is spliced between two fixed sentences, each sentence followed by two spaces.
TEST(StartUp, VersionMessageNamesTheHomePage) {
  EXPECT_EQ(app::VersionMessage(),
            std::string("This version of this program requires Mac OS X 10.4 or higher.  Please visit the product "
                        "home page at ") +
                app::kHomePage + " for versions of this program that run on older and other systems.");
}

// Each case damages a built bundle or builds it with options, then expects exactly one message
// with its bracketed code: bundle name 100W, Contents 200W, Resources 300W, card file entry 400W,
// its target 500W, readable as a resource file 471D, marker 210D.
TEST(StartUp, EachFailedCheckShowsItsOneMessageAndEndsTheApplication) {
  struct Case {
    const char* what;
    std::function<void(const Bundle&)> damage;
    BundleOptions options;
    const char* message;
  } cases[] = {
      {"bundle renamed", [](const Bundle& b) { fs::rename(b.bundle, b.folder / "Memory Game.app"); }, {},
       "Program has been renamed.  Error. [100W]"},
      {"no Contents", [](const Bundle& b) { fs::remove_all(b.bundle / "Contents"); }, {},
       "Program resources damaged. [200W]"},
      {"no Resources", [](const Bundle& b) { fs::remove_all(b.bundle / "Contents" / "Resources"); }, {},
       "Program resources damaged. [300W]"},
      {"no ProgramResources", [](const Bundle& b) { fs::remove(b.cardFile); }, {},
       "Program resources damaged. [400W]"},
      {"ProgramResources does not exist (dangling link)",
       [](const Bundle& b) {
         // The link makes the card file entry present but its target missing, which gives 500W
         // instead of 400W.
         fs::remove(b.cardFile);
         fs::create_symlink(b.folder / "nowhere", b.cardFile);
       },
       {}, "ProgramResources file missing or damaged.  [500W]"},
      {"not a resource file", nullptr, BundleOptions{.cardFileIsResourceFile = false},
       "ProgramResources file missing or damaged.  [471D]"},
      {"ProgramResources is a folder",
       [](const Bundle& b) {
         fs::remove(b.cardFile);
         // A directory at the card file's path fails the same resource-file check as a file with
         // other contents.
         fs::create_directory(b.cardFile);
       },
       {}, "ProgramResources file missing or damaged.  [471D]"},
      {"marker differs", nullptr, BundleOptions{.marker = "QELVol1-9392909019032493992939923"},
       "ProgramResources file missing or damaged.  See READ ME file.  [210D]"},
      {"marker with a trailing line end", nullptr, BundleOptions{.marker = std::string(kMarker) + "\n"},
       "ProgramResources file missing or damaged.  See READ ME file.  [210D]"},
      {"marker with a trailing blank", nullptr, BundleOptions{.marker = std::string(kMarker) + " "},
       "ProgramResources file missing or damaged.  See READ ME file.  [210D]"},
      {"marker in other case", nullptr, BundleOptions{.marker = "qelvol1-9392909019032493992939922"},
       "ProgramResources file missing or damaged.  See READ ME file.  [210D]"},
      {"no marker resource", nullptr, BundleOptions{.markerResource = false},
       "ProgramResources file missing or damaged.  See READ ME file.  [210D]"},
  };
  // The marker must equal kMarker exactly: a trailing line end, a trailing blank or a change of
  // case each fail, as does a file with no marker resource.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Harness h;
    Bundle bundle = makeBundle(dir.path(), c.options);
    if (c.damage) c.damage(bundle);
    h.use(bundle);

    EXPECT_FALSE(h.startProgram());
    EXPECT_EQ(h.backend.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(h.runtime.quitting());
    EXPECT_FALSE(h.backend.loopRan()) << "the event loop never runs";
    EXPECT_FALSE(gameWindowOpened(h.runtime)) << "the game does not start";
    EXPECT_TRUE(h.backend.windowsShown.empty()) << "no window ever appears";
    EXPECT_EQ(mGlobals::sAppFont, "Geneva") << "the fonts come before the file checks";
    expectStartValuesUnset();
    // Every failure path closes the card file again.
    EXPECT_EQ(h.runtime.openResourceForks(), 0);
    EXPECT_TRUE(h.backend.exceptions.empty());
  }
}

TEST(StartUp, SequenceBindsTheCommandsBeforeTheDefaultWindow) {
  TempDir dir;
  Harness h;
  h.use(makeBundle(dir.path()));
  // Runs the start-up steps by hand in their order: file types, application instance, menu
  // handlers, then the default window.
  app::_InitFileTypes();
  app::_NewAppInstance();
  app::_ApplicationAddMenuHandlers();
  for (const char* name : {"FileQuit", "AppleAbout", "HelpHelp", "ApplePreferences"})
    EXPECT_NE(app::App().menuHandler(name), nullptr) << name;
  EXPECT_EQ(app::App().menuHandler("FileNewGame"), nullptr) << "the game window handles New Game itself";

  // The default window is made before the loop; its Open waits for the application's.
  app::_MakeDefaultView();
  EXPECT_FALSE(gameWindowOpened(h.runtime));
  EXPECT_TRUE(h.backend.windowsShown.empty()) << "not shown before it opens";
  // run starts the event loop; the application's Open goes first, then the window's, and the
  // window is shown once.
  h.runtime.run();
  EXPECT_TRUE(gameWindowOpened(h.runtime));
  EXPECT_EQ(h.backend.windowsShown.size(), 1u);
}

TEST(MenuBar, HasEveryItemWithItsTextShortcutAndClass) {
  // Each row gives the item's parent menu (empty for the two top-level menus), its name, kind,
  // text, shortcut and AutoEnable.
  struct Row {
    const char* menu;
    const char* name;
    fw::MenuItemKind kind;
    const char* text;
    const char* shortcut;
    bool autoEnable;
  } rows[] = {
      {"", "FileMenu", fw::MenuItemKind::Plain, "&File", "", true},
      {"FileMenu", "FileNewGame", fw::MenuItemKind::Plain, "New Game", "Cmd+N", true},
      {"FileMenu", "FileQuit", fw::MenuItemKind::Quit, "Quit QEL Memory Game", "Cmd+Q", true},
      {"FileMenu", "ApplePreferences", fw::MenuItemKind::Preferences, "Preferences...", "Cmd+,", false},
      {"", "HelpMenu", fw::MenuItemKind::Plain, "Help", "", true},
      {"HelpMenu", "HelpHelp", fw::MenuItemKind::Plain, "Help with TAVO QEL Memory Game", "Cmd+?", true},
      {"HelpMenu", "AppleAbout", fw::MenuItemKind::About, "About TAVO QEL Memory Game", "", true},
  };
  Harness h;
  class app::MenuBar1& bar = app::MenuBar1();
  EXPECT_EQ(&bar, &app::MenuBar1()) << "one instance";
  ASSERT_EQ(bar.children().size(), 2u);
  std::size_t position[2] = {0, 0};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // An empty menu name looks the item up on the bar itself.
    fw::MenuItem* parent = r.menu[0] ? bar.Child(r.menu) : &bar;
    ASSERT_NE(parent, nullptr);
    fw::MenuItem* item = parent->Child(r.name);
    ASSERT_NE(item, nullptr);
    // Items stand in the table's order within their menu.
    const std::size_t slot = r.menu[0] == 'H' ? 1 : (r.menu[0] == 'F' ? 0 : 99);
    if (slot != 99) { EXPECT_EQ(parent->children()[position[slot]++].get(), item); }
    EXPECT_EQ(item->kind(), r.kind);
    EXPECT_EQ(item->Text.get(), r.text);
    EXPECT_EQ(item->KeyboardShortcut.get(), r.shortcut);
    EXPECT_EQ(item->AutoEnable, r.autoEnable);
  }
  // No item beyond the table's: three under File, two under Help.
  EXPECT_EQ(bar.Child("FileMenu")->children().size(), 3u);
  EXPECT_EQ(bar.Child("HelpMenu")->children().size(), 2u);
}

TEST(MenuBar, ApplicationEnablesItsFourItemsAndPreferencesDespiteAutoEnable) {
  TempDir dir;
  Harness h;
  h.use(makeBundle(dir.path()));
  ASSERT_TRUE(h.startProgram());
  // Disables the four application items by hand; updateMenus must turn them back on,
  // ApplePreferences included although its AutoEnable is false.
  for (const char* name : {"FileQuit", "AppleAbout", "HelpHelp", "ApplePreferences"})
    app::MenuBar1().find(name)->Enabled = false;
  h.runtime.updateMenus();
  EXPECT_TRUE(app::FileQuit().Enabled);
  EXPECT_TRUE(app::AppleAbout().Enabled);
  EXPECT_TRUE(app::HelpHelp().Enabled);
  EXPECT_TRUE(app::ApplePreferences().Enabled);
  EXPECT_TRUE(app::MenuBar1().find("FileNewGame")->Enabled) << "the game window enables New Game";
}

TEST(MenuBar, EveryApplicationHandlerAnswersFalse) {
  TempDir dir;
  Harness h;
  h.use(makeBundle(dir.path()));
  ASSERT_TRUE(h.startProgram());
  // Each application menu handler returns false when called directly after a normal start.
  EXPECT_FALSE(app::App()._AppleAbout_Action());
  EXPECT_FALSE(app::App()._HelpHelp_Action());
  EXPECT_FALSE(app::App()._ApplePreferences_Action());
  EXPECT_FALSE(app::App()._FileQuit_Action());
}

TEST(Quit, EndsTheLoopAfterItsHandlerAndThenNothingElseRuns) {
  TempDir dir;
  Harness h;
  h.use(makeBundle(dir.path()));
  ASSERT_TRUE(h.startProgram());
  h.backend.advance(900);  // two ticks of the opening animation
  auto& w = game::wMemoryGame();
  // iRotateBlocks is the opening animation's step; after Quit, a further 5000 of backend time must
  // leave it unchanged and the animation unfinished.
  const int stepBefore = w.iRotateBlocks;
  h.backend.chooseMenu("FileQuit");
  EXPECT_TRUE(h.runtime.quitting());
  EXPECT_TRUE(h.backend.loopQuit());
  h.backend.advance(5000);
  EXPECT_EQ(w.iRotateBlocks, stepBefore) << "no timer ticks after Quit";
  EXPECT_FALSE(mGlobals::bRotateFinished);
}

TEST(Quit, TheWholeProgramEndsThroughTheReleaseStep) {
  TempDir dir;
  Harness h;
  h.use(makeBundle(dir.path()));
  bool played = false;
  // The driver runs inside RunProgram's event loop: it lets the opening animation finish, checks
  // that sound slot 8 (sPoints) is cached, then chooses Quit.
  h.backend.driver = [&](fw::HeadlessBackend& b) {
    b.advance(3000);  // the opening animation ends
    played = mGlobals::bRotateFinished;
    EXPECT_TRUE(assets::cache::sounds[8]._snd) << "sPoints was loaded and cached";
    b.chooseMenu("FileQuit");
  };
  // RunProgram returns 0 after a normal quit, and by then the release step has run.
  EXPECT_EQ(app::RunProgram(h.runtime), 0);
  EXPECT_TRUE(played);
  // Everything that lives until the end has been released.
  EXPECT_FALSE(app::MenuBar1Exists());
  EXPECT_FALSE(FileTypes::pText);
  EXPECT_TRUE(h.runtime.windows().empty());
  EXPECT_EQ(mGlobals::sAppFont, "");
  EXPECT_EQ(mGlobals::sPracticeMode, "");
  EXPECT_EQ(mGlobals::sGameMode, "");
  EXPECT_EQ(mGlobals::sTheFont, "");
  for (const auto& c : assets::cache::sounds) EXPECT_FALSE(c._snd) << c.name;
  for (const auto& c : assets::cache::pictures) EXPECT_FALSE(c._permapic) << c.name;
  for (const auto& c : assets::cache::texts) EXPECT_EQ(c._permatext, "") << c.name;
}

TEST(Quit, AClosingRequestOnTheGameWindowActsAsQuit) {
  TempDir dir;
  Harness h;
  h.use(makeBundle(dir.path()));
  ASSERT_TRUE(h.startProgram());
  // A close request on the game window starts quitting just as choosing Quit does.
  h.backend.requestClose(game::wMemoryGame());
  EXPECT_TRUE(h.runtime.quitting());
}
