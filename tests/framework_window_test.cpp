// Windows, controls and menus of the framework, driven through the headless
// backend.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework_fixture.h"

namespace fwtest {
namespace {

using fw::RGB;

// The name the runtime uses to find a LifeWindow. The same Class.Class form appears for
// ControlsWindow in the cursor records.
constexpr const char* kLife = "LifeWindow.LifeWindow";

// ---------------------------------------------------------------- windows

using WindowTest = FrameworkTest;

// The first call builds the window in a fixed order: Layout, CreateControls, AddMenuHandlers, then
// Open. The window is then found by name and becomes the front window. A second call returns the
// same object and logs nothing.
TEST_F(WindowTest, ImplicitInstanceIsBuiltInOrderAndKeptWhileOpen) {
  start();
  events().clear();
  LifeWindow& w = rt.implicitInstance<LifeWindow>();
  EXPECT_EQ(joined(events()), "life.Layout life.CreateControls life.AddMenuHandlers life.Open");
  EXPECT_TRUE(w.built());
  EXPECT_EQ(w.Title.get(), "Life");
  EXPECT_EQ(w.control("Button"), &w.button);
  EXPECT_EQ(rt.findWindow(kLife), &w);
  EXPECT_EQ(rt.frontWindow(), &w);

  events().clear();
  EXPECT_EQ(&rt.implicitInstance<LifeWindow>(), &w);
  EXPECT_TRUE(events().empty()) << joined(events());
}

// Closed outside any handler, the window is destroyed at once. The next call to the accessor
// builds a new object with the default title, not the changed one.
TEST_F(WindowTest, CloseDestroysAndTheAccessorMakesAFreshWindow) {
  start();
  LifeWindow& w = rt.implicitInstance<LifeWindow>();
  w.Title = "changed";
  events().clear();
  w.Close();
  EXPECT_EQ(LifeWindow::destroyed, 1);
  EXPECT_EQ(rt.findWindow(kLife), nullptr);
  EXPECT_EQ(rt.frontWindow(), nullptr);

  LifeWindow& again = rt.implicitInstance<LifeWindow>();
  EXPECT_EQ(joined(events()),
            "life.Destroyed life.Layout life.CreateControls life.AddMenuHandlers life.Open");
  EXPECT_EQ(again.Title.get(), "Life");  // a new object, not the old one
  EXPECT_EQ(LifeWindow::destroyed, 1);
}

// The window made last is in front, and Show brings another one forward. Here windows() lists the
// front window first.
TEST_F(WindowTest, FrontWindowFollowsShowAndClicks) {
  start();
  LifeWindow& life = rt.implicitInstance<LifeWindow>();
  OtherWindow& other = rt.implicitInstance<OtherWindow>();
  EXPECT_EQ(rt.frontWindow(), &other);
  life.Show();
  EXPECT_EQ(rt.frontWindow(), &life);
  EXPECT_EQ(rt.windows(), (std::vector<fw::Window*>{&life, &other}));
  other.Close();
  EXPECT_EQ(rt.windows(), (std::vector<fw::Window*>{&life}));
}

enum class CloseFrom { Button, MouseDown, Timer, Menu, MouseEnter };

struct SelfCloseCase {
  const char* name;
  CloseFrom from;
};

class SelfClose : public WindowTest, public ::testing::WithParamInterface<SelfCloseCase> {};

// Destruction waits until the handler has returned; run under the sanitizers
// this also proves that nothing touches the window afterwards.
TEST_P(SelfClose, ClosingFromItsOwnHandlerIsSafe) {
  // A WindowClose item on the bar LifeWindow uses, for the Menu case.
  auto bar = std::make_unique<fw::MenuBar>();
  auto item = std::make_unique<fw::MenuItem>();
  item->Name = "WindowClose";
  bar->Append(std::move(item));
  LifeWindow::bar = bar.get();
  start();
  LifeWindow& w = rt.implicitInstance<LifeWindow>();
  // Inside the handler, Close only marks the window. The object stays usable until the handler
  // returns, and starting its timer has no effect, as the later check on nextDue shows.
  auto closer = [&w] {
    w.Close();
    EXPECT_EQ(LifeWindow::destroyed, 0);
    w.Title = "still alive";  // the object must still be there
    w.button.Caption = "still alive";
    w.timer.Mode = 2;  // a closed window's timer does not start
    note("handler.End");
  };
  w.canvas.MouseUp = [](int, int) { note("canvas.Up"); };
  switch (GetParam().from) {
    case CloseFrom::Button:
      w.button.Action = closer;
      EXPECT_TRUE(backend.click(w, "Button"));
      break;
    case CloseFrom::MouseDown:
      w.canvas.MouseDown = [closer](int, int) {
        closer();
        return true;  // asks for MouseUp, but the window is gone
      };
      EXPECT_TRUE(backend.click(w, "Canvas"));
      // The window is already gone, so the release delivers no MouseUp.
      backend.release();
      break;
    case CloseFrom::Timer:
      w.timer.Period = 10;
      w.timer.Action = closer;
      w.timer.Mode = 2;
      // The timer ticks once at 10 and closes the window. No later tick runs, so handler.End
      // appears exactly once.
      backend.advance(100);
      break;
    case CloseFrom::Menu:
      w.AddMenuHandler("WindowClose", [closer] {
        closer();
        return true;
      });
      backend.chooseMenu("WindowClose");
      break;
    case CloseFrom::MouseEnter:
      w.canvas.MouseEnter = closer;
      w.canvas.MouseExit = [] { note("canvas.Exit"); };
      EXPECT_TRUE(backend.hover(w, "Canvas"));
      // No MouseExit follows, because the window no longer exists.
      backend.unhover();
      break;
  }
  // Destruction happened once each handler had returned.
  EXPECT_EQ(LifeWindow::destroyed, 1);
  EXPECT_EQ(rt.findWindow(kLife), nullptr);
  EXPECT_FALSE(rt.nextDue().has_value());
  const auto& log = events();
  EXPECT_EQ(std::count(log.begin(), log.end(), "handler.End"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "canvas.Up"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "canvas.Exit"), 0);
  EXPECT_TRUE(backend.exceptions.empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, SelfClose,
                         ::testing::Values(SelfCloseCase{"Button", CloseFrom::Button},
                                           SelfCloseCase{"MouseDown", CloseFrom::MouseDown},
                                           SelfCloseCase{"Timer", CloseFrom::Timer},
                                           SelfCloseCase{"Menu", CloseFrom::Menu},
                                           SelfCloseCase{"MouseEnter", CloseFrom::MouseEnter}),
                         [](const auto& info) { return std::string(info.param.name); });

// The application's EnableMenuItems closes the front window. The window is destroyed right away
// and gets no EnableMenuItems of its own.
TEST_F(WindowTest, ApplicationEnableMenuItemsMayCloseTheFrontWindow) {
  auto bar = std::make_unique<fw::MenuBar>();
  auto item = std::make_unique<fw::MenuItem>();
  item->Name = "Anything";
  bar->Append(std::move(item));
  app.MenuBar = bar.get();
  start();
  rt.implicitInstance<LifeWindow>();
  app.onEnableMenuItems = [&] { rt.implicitInstance<LifeWindow>().Close(); };
  events().clear();
  backend.chooseMenu("Anything");
  EXPECT_EQ(LifeWindow::destroyed, 1);
  EXPECT_EQ(joined(events()), "app.EnableMenuItems life.Destroyed");  // no EnableMenuItems on the dead window
  app.MenuBar = nullptr;
}

enum class MadeWhen { BeforeRun, InAppOpen, BeforeRunThenAppQuits, InAppOpenThenAppQuits };

struct OpenOrderCase {
  const char* name;
  MadeWhen when;
  const char* expected;
  bool loopRuns;
};

class OpenOrder : public WindowTest, public ::testing::WithParamInterface<OpenOrderCase> {};

TEST_P(OpenOrder, ApplicationOpenComesFirst) {
  const OpenOrderCase& c = GetParam();
  // True for both cases in which the application's Open calls Quit.
  const bool quits = c.when == MadeWhen::BeforeRunThenAppQuits || c.when == MadeWhen::InAppOpenThenAppQuits;
  // True for both cases in which the window is made inside the application's Open.
  const bool inOpen = c.when == MadeWhen::InAppOpen || c.when == MadeWhen::InAppOpenThenAppQuits;
  app.onOpen = [&] {
    if (inOpen) rt.implicitInstance<LifeWindow>();
    if (quits) fw::Quit();
    note("app.Open.End");
  };
  // Making the window before the runtime starts builds its controls immediately, but the expected
  // logs show its Open waits for the application's Open to finish.
  if (!inOpen) rt.implicitInstance<LifeWindow>();
  start();
  EXPECT_EQ(joined(events()), c.expected);
  EXPECT_EQ(backend.loopRan(), c.loopRuns);
  EXPECT_EQ(backend.loopQuit(), quits);
}

// In every case the window's Open comes after app.Open.End. When the application quits inside
// Open, the window's Open never comes and the loop never runs.
INSTANTIATE_TEST_SUITE_P(
    Windows, OpenOrder,
    ::testing::Values(
        OpenOrderCase{"BeforeRun", MadeWhen::BeforeRun,
                      "life.Layout life.CreateControls life.AddMenuHandlers app.Open app.Open.End life.Open", true},
        OpenOrderCase{"InAppOpen", MadeWhen::InAppOpen,
                      "app.Open life.Layout life.CreateControls life.AddMenuHandlers app.Open.End life.Open", true},
        OpenOrderCase{"BeforeRunThenAppQuits", MadeWhen::BeforeRunThenAppQuits,
                      "life.Layout life.CreateControls life.AddMenuHandlers app.Open app.Open.End", false},
        OpenOrderCase{"InAppOpenThenAppQuits", MadeWhen::InAppOpenThenAppQuits,
                      "app.Open life.Layout life.CreateControls life.AddMenuHandlers app.Open.End", false}),
    [](const auto& info) { return std::string(info.param.name); });

// None: no Quit item at all. Handled: a Quit item with an application handler. Unhandled: a Quit
// item with no handler.
enum class QuitItem { None, Handled, Unhandled };

// The fields give the setup and the expected outcome: whether the window closes, whether the
// runtime is quitting, and the event log.
struct CloseCase {
  const char* name;
  bool closeButton;
  QuitItem quitItem;
  bool windowCloses;
  bool quits;
  const char* expected;
};

class RequestClose : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

// A close request destroys a window that has a close box. Without one, it acts as the Quit
// command. The Quit command runs both EnableMenuItems steps and any FileQuit handler when a Quit
// item exists, and in every such case the runtime ends up quitting.
TEST_P(RequestClose, CloseBoxClosesOtherwiseItIsTheQuitCommand) {
  const CloseCase& c = GetParam();
  auto bar = std::make_unique<fw::MenuBar>();
  auto file = std::make_unique<fw::MenuItem>();
  file->Name = "FileMenu";
  if (c.quitItem != QuitItem::None) {
    // The Quit item sits under FileMenu, not at the top of the bar.
    auto quit = std::make_unique<fw::QuitMenuItem>();
    quit->Name = "FileQuit";
    file->Append(std::move(quit));
  }
  bar->Append(std::move(file));
  app.MenuBar = bar.get();
  if (c.quitItem == QuitItem::Handled)
    app.AddMenuHandler("FileQuit", [] {
      note("FileQuit");
      fw::Quit();
      return true;
    });
  start();
  LifeWindow& w = rt.implicitInstance<LifeWindow>();
  // CloseButton is set after the window is built.
  w.CloseButton = c.closeButton;
  events().clear();
  backend.requestClose(w);
  EXPECT_EQ(rt.findWindow(kLife) == nullptr, c.windowCloses);
  EXPECT_EQ(LifeWindow::destroyed, c.windowCloses ? 1 : 0);
  EXPECT_EQ(rt.quitting(), c.quits);
  EXPECT_EQ(joined(events()), c.expected);
  app.MenuBar = nullptr;
}

// NoCloseBoxUnhandledQuit still quits with no handler. NoCloseBoxNoQuitItem quits without running
// either EnableMenuItems step.
INSTANTIATE_TEST_SUITE_P(
    Windows, RequestClose,
    ::testing::Values(
        CloseCase{"CloseBox", true, QuitItem::Handled, true, false, "life.Destroyed"},
        CloseCase{"NoCloseBoxHandledQuit", false, QuitItem::Handled, false, true,
                  "app.EnableMenuItems life.EnableMenuItems FileQuit"},
        CloseCase{"NoCloseBoxUnhandledQuit", false, QuitItem::Unhandled, false, true,
                  "app.EnableMenuItems life.EnableMenuItems"},
        CloseCase{"NoCloseBoxNoQuitItem", false, QuitItem::None, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- controls

class ControlTest : public FrameworkTest {
 protected:
  // Opens the ControlsWindow and binds every event of each control to a note named after that
  // control. MouseDown returns true, which asks for the MouseUp. The log is then cleared, so tests
  // see only their own input.
  ControlsWindow& open() {
    start();
    ControlsWindow& c = rt.implicitInstance<ControlsWindow>();
    auto bind = [](fw::Control& control, const std::string& name, bool wantsUp) {
      control.Action = [name] { note(name + ".Action"); };
      control.MouseDown = [name, wantsUp](int x, int y) {
        note(name + ".Down(" + std::to_string(x) + "," + std::to_string(y) + ")");
        return wantsUp;
      };
      control.MouseUp = [name](int x, int y) {
        note(name + ".Up(" + std::to_string(x) + "," + std::to_string(y) + ")");
      };
      control.MouseEnter = [name] { note(name + ".Enter"); };
      control.MouseExit = [name] { note(name + ".Exit"); };
    };
    for (fw::Control* control : c.controls()) bind(*control, control->name(), true);
    events().clear();
    return c;
  }
};

// Assigns two values and reads each one back, then checks operator ==. The second value differs
// from the first, so a read that ignored the last assignment would fail.
template <class T>
void roundTrip(fw::Property<T>& property, const T& first, const T& last) {
  property = first;
  EXPECT_EQ(property.get(), first);
  property = last;
  EXPECT_EQ(property.get(), last);
  EXPECT_TRUE(property == last);
}

// Cases include edge values: empty text, a negative left edge, zero width and size, a border width
// of zero, and text holding newline, tab and non-ASCII bytes.
TEST_F(ControlTest, ValueReadBackEqualsTheOneLastSet) {
  ControlsWindow& c = open();
  struct Case {
    const char* what;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"label colour", [&] { roundTrip(c.label.TextColor, RGB(12, 34, 56), RGB(255, 255, 254)); }},
      {"rectangle fill", [&] { roundTrip(c.rect.FillColor, RGB(0, 0, 0), RGB(1, 2, 3)); }},
      {"rectangle border colour", [&] { roundTrip(c.rect.TopLeftColor, RGB(9, 9, 9), RGB(200, 100, 50)); }},
      {"field background", [&] { roundTrip(c.field.BackColor, RGB(255, 0, 0), RGB(0, 255, 0)); }},
      {"window background", [&] { roundTrip(c.BackColor, RGB(10, 20, 30), RGB(30, 20, 10)); }},
      {"label text", [&] { roundTrip<std::string>(c.label.Text, "first", ""); }},
      {"field text", [&] { roundTrip<std::string>(c.field.Text, "", "line one\nline two\t\xC3\xA9"); }},
      {"button caption", [&] { roundTrip<std::string>(c.ok.Caption, "OK", "Go on"); }},
      {"radio caption", [&] { roundTrip<std::string>(c.r1.Caption, "x", "Dog"); }},
      {"font", [&] { roundTrip<std::string>(c.label.TextFont, "Arial", "System"); }},
      {"left", [&] { roundTrip(c.label.Left, -20, 33); }},
      {"width", [&] { roundTrip(c.canvas.Width, 0, 512); }},
      {"text size", [&] { roundTrip(c.label.TextSize, 0, 36); }},
      {"alignment", [&] { roundTrip<int>(c.label.TextAlign, fw::AlignRight, fw::AlignCenter); }},
      {"border width", [&] { roundTrip(c.rect.BorderWidth, 5, 0); }},
      {"bold", [&] { roundTrip(c.label.Bold, true, false); }},
      {"visible", [&] { roundTrip(c.canvas.Visible, false, true); }},
      {"window title", [&] { roundTrip<std::string>(c.Title, "A", "B"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.check();
  }
}

// Each channel is clamped to 0..255, so 300 becomes 255 and -1 becomes 0. value packs red, green
// and blue into one integer, so RGB(1, 2, 3) gives 0x010203.
TEST(ColorTest, ChannelsAreClampedAndComparedExactly) {
  EXPECT_EQ(RGB(300, -1, 128), RGB(255, 0, 128));
  EXPECT_EQ(RGB(1, 2, 3).value, 0x010203u);
  EXPECT_EQ(RGB(1, 2, 3).red(), 1);
  EXPECT_EQ(RGB(1, 2, 3).green(), 2);
  EXPECT_EQ(RGB(1, 2, 3).blue(), 3);
  EXPECT_FALSE(RGB(1, 2, 3) == RGB(1, 2, 4));
  EXPECT_EQ(fw::Str(-42), "-42");
  EXPECT_EQ(fw::Str(0), "0");
}

// Setting Value true clears the other radio buttons that share its parent. s1 and s2 share a
// different parent, so r and s buttons never affect each other.
TEST_F(ControlTest, RadioButtonsAreExclusiveWithinTheirParentOnly) {
  ControlsWindow& c = open();
  c.r1.Value = true;
  c.s1.Value = true;
  c.r2.Value = true;
  EXPECT_FALSE(c.r1.Value.get());
  EXPECT_TRUE(c.r2.Value.get());
  EXPECT_TRUE(c.s1.Value.get());  // another parent, untouched

  EXPECT_TRUE(backend.click(c, "R3"));
  EXPECT_TRUE(c.r3.Value.get());
  EXPECT_FALSE(c.r2.Value.get());
  EXPECT_TRUE(c.s1.Value.get());
  EXPECT_TRUE(backend.click(c, "S2"));
  EXPECT_TRUE(c.s2.Value.get());
  EXPECT_FALSE(c.s1.Value.get());
  EXPECT_TRUE(c.r3.Value.get());
  // Only the clicks log an Action. Assigning Value in code does not.
  EXPECT_EQ(joined(events()), "R3.Action S2.Action");

  c.r3.Value = false;  // clearing one selects nothing else
  EXPECT_FALSE(c.r1.Value.get() || c.r2.Value.get() || c.r3.Value.get());
}

struct ClickCase {
  const char* control;
  const char* expected;
};

class Click : public ControlTest, public ::testing::WithParamInterface<ClickCase> {};

// Buttons and radio buttons get only their Action. Other controls get MouseDown and MouseUp at the
// point the click uses for that control, such as 50,40 for Canvas.
TEST_P(Click, ReachesTheRightEvent) {
  ControlsWindow& c = open();
  EXPECT_TRUE(backend.click(c, GetParam().control));
  EXPECT_EQ(joined(events()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Controls, Click,
                         ::testing::Values(ClickCase{"Ok", "Ok.Action"}, ClickCase{"Bevel", "Bevel.Action"},
                                           ClickCase{"R2", "R2.Action"},
                                           ClickCase{"Canvas", "Canvas.Down(50,40) Canvas.Up(50,40)"},
                                           ClickCase{"Label", "Label.Down(50,10) Label.Up(50,10)"},
                                           ClickCase{"Rect", "Rect.Down(20,20) Rect.Up(20,20)"}),
                         [](const auto& info) { return std::string(info.param.control); });

// After a press whose MouseDown returned true, the release goes to the pressed control even once
// the pointer is over another. Its coordinates are passed on as given, negative ones included.
TEST_F(ControlTest, MouseUpFollowsOnlyAPressThatAskedForIt) {
  ControlsWindow& c = open();
  // Asked for: the release comes even after the pointer moved away.
  EXPECT_TRUE(backend.press(c, "Canvas", 3, 4));
  EXPECT_TRUE(backend.hover(c, "Label"));
  backend.release(250, -7);
  backend.release(1, 1);  // a second release belongs to no press
  EXPECT_EQ(joined(events()), "Canvas.Down(3,4) Label.Enter Canvas.Up(250,-7)");

  // Not asked for: no MouseUp.
  events().clear();
  // Returning false declines the MouseUp, both for a press with its release and for a full click.
  c.canvas.MouseDown = [](int x, int y) {
    note("Canvas.Down(" + std::to_string(x) + "," + std::to_string(y) + ")");
    return false;
  };
  EXPECT_TRUE(backend.press(c, "Canvas", 5, 6));
  backend.release(5, 6);
  EXPECT_TRUE(backend.click(c, "Canvas"));
  EXPECT_EQ(joined(events()), "Canvas.Down(5,6) Canvas.Down(50,40)");

  // No MouseDown handler: the release is not delivered either.
  events().clear();
  // With no MouseDown handler the press is still accepted, but nothing at all is delivered.
  c.canvas.MouseDown = nullptr;
  EXPECT_TRUE(backend.press(c, "Canvas"));
  backend.release();
  EXPECT_TRUE(events().empty()) << joined(events());
}

struct RefusedCase {
  const char* name;
  const char* control;
  // Makes the control, one of its parents, or the window hidden or disabled.
  std::function<void(ControlsWindow&)> spoil;
};

class Refused : public ControlTest, public ::testing::WithParamInterface<RefusedCase> {};

// Click, press and hover all report false and deliver nothing when the control, any parent or the
// window cannot take input. The release in between finds no press to finish.
TEST_P(Refused, InputNeverReachesAHiddenOrDisabledControl) {
  ControlsWindow& c = open();
  GetParam().spoil(c);
  EXPECT_FALSE(backend.click(c, GetParam().control));
  EXPECT_FALSE(backend.press(c, GetParam().control));
  backend.release();
  EXPECT_FALSE(backend.hover(c, GetParam().control));
  EXPECT_TRUE(events().empty()) << joined(events());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Refused,
    ::testing::Values(RefusedCase{"HiddenButton", "Ok", [](ControlsWindow& c) { c.ok.Visible = false; }},
                      RefusedCase{"DisabledButton", "Ok", [](ControlsWindow& c) { c.ok.Enabled = false; }},
                      RefusedCase{"HiddenCanvas", "Canvas", [](ControlsWindow& c) { c.canvas.Visible = false; }},
                      RefusedCase{"DisabledCanvas", "Canvas", [](ControlsWindow& c) { c.canvas.Enabled = false; }},
                      RefusedCase{"HiddenParent", "Inner", [](ControlsWindow& c) { c.g2.Visible = false; }},
                      RefusedCase{"DisabledParent", "S1", [](ControlsWindow& c) { c.g2.Enabled = false; }},
                      RefusedCase{"HiddenWindow", "Bevel", [](ControlsWindow& c) { c.Visible = false; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second hover over the same control raises nothing. Moving to another control raises Exit, then
// Enter. A second unhover raises nothing.
TEST_F(ControlTest, HoverRaisesEnterAndExit) {
  ControlsWindow& c = open();
  EXPECT_TRUE(backend.hover(c, "Canvas"));
  EXPECT_TRUE(backend.hover(c, "Canvas"));  // still inside: nothing new
  EXPECT_TRUE(backend.hover(c, "Label"));
  backend.unhover();
  backend.unhover();
  EXPECT_EQ(joined(events()), "Canvas.Enter Canvas.Exit Label.Enter Label.Exit");
}

// Each cursor assignment is recorded with window name, control name and cursor. A Cursors constant
// turns into the matching MouseCursor value.
TEST_F(ControlTest, CursorSetOnAControlIsRecorded) {
  ControlsWindow& c = open();
  c.canvas.MouseCursor = fw::Cursors::FingerPointer;
  c.label.MouseCursor = fw::Cursors::StandardPointer;
  ASSERT_EQ(backend.cursors.size(), 2u);
  EXPECT_EQ(backend.cursors[0].window, "ControlsWindow.ControlsWindow");
  EXPECT_EQ(backend.cursors[0].control, "Canvas");
  EXPECT_EQ(backend.cursors[0].cursor, fw::MouseCursor::FingerPointer);
  EXPECT_EQ(backend.cursors[1].control, "Label");
  EXPECT_EQ(backend.cursors[1].cursor, fw::MouseCursor::StandardPointer);
  EXPECT_EQ(c.canvas.MouseCursor.get(), fw::MouseCursor::FingerPointer);
}

struct ReturnCase {
  const char* name;
  std::function<void(ControlsWindow&)> setup;
  bool acts;
};

class PressReturn : public ControlTest, public ::testing::WithParamInterface<ReturnCase> {};

// Return acts only on the Default button, and only when that button and its window are visible and
// enabled. A Cancel button does not answer Return.
TEST_P(PressReturn, OnlyTheVisibleEnabledDefaultButtonActs) {
  ControlsWindow& c = open();
  GetParam().setup(c);
  EXPECT_EQ(backend.pressReturn(c), GetParam().acts);
  EXPECT_EQ(joined(events()), GetParam().acts ? "Ok.Action" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PressReturn,
    ::testing::Values(ReturnCase{"Default", [](ControlsWindow&) {}, true},
                      ReturnCase{"Hidden", [](ControlsWindow& c) { c.ok.Visible = false; }, false},
                      ReturnCase{"Disabled", [](ControlsWindow& c) { c.ok.Enabled = false; }, false},
                      ReturnCase{"NoDefault", [](ControlsWindow& c) { c.ok.Default = false; }, false},
                      ReturnCase{"CancelIsNotDefault",
                                 [](ControlsWindow& c) {
                                   c.ok.Default = false;
                                   c.cancel.Cancel = true;
                                 },
                                 false},
                      ReturnCase{"WindowHidden", [](ControlsWindow& c) { c.Visible = false; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- menus

class MenuTest : public FrameworkTest {
 protected:
  // Makes a named item, sets its AutoEnable flag and starting Enabled value, and appends it to
  // parent. The returned reference stays valid while the parent holds the item.
  fw::MenuItem& item(const char* name, bool autoEnable, bool enabled, fw::MenuItem& parent) {
    auto made = std::make_unique<fw::MenuItem>();
    made->Name = name;
    made->AutoEnable = autoEnable;
    made->Enabled.initialise(enabled);
    fw::MenuItem& ref = *made;
    parent.Append(std::move(made));
    return ref;
  }
  // Builds the tree: FileMenu holds FileNew, which auto-enables but starts disabled. EditMenu
  // holds EditCopy, manual and disabled, and EditPaste, manual and enabled. HelpMenu holds
  // HelpSub, which holds HelpDeep. The application and LifeWindow share this bar, and each of the
  // four leaves gets an application handler that logs "app.<name>".
  void SetUp() override {
    fw::MenuItem& file = item("FileMenu", true, true, bar);
    fileNew = &item("FileNew", true, false, file);
    fw::MenuItem& edit = item("EditMenu", true, true, bar);
    editCopy = &item("EditCopy", false, false, edit);
    editPaste = &item("EditPaste", false, true, edit);
    fw::MenuItem& help = item("HelpMenu", true, true, bar);
    fw::MenuItem& sub = item("HelpSub", true, true, help);
    item("HelpDeep", true, true, sub);
    app.MenuBar = &bar;
    LifeWindow::bar = &bar;
    for (const char* name : {"FileNew", "EditCopy", "EditPaste", "HelpDeep"})
      app.AddMenuHandler(name, [name] {
        note(std::string("app.") + name);
        return true;
      });
    start();
    window = &rt.implicitInstance<LifeWindow>();
    events().clear();
  }
  // The bar is a fixture member, so the application must stop pointing at it before the fixture is
  // destroyed.
  void TearDown() override { app.MenuBar = nullptr; }

  fw::MenuBar bar;
  fw::MenuItem* fileNew = nullptr;
  fw::MenuItem* editCopy = nullptr;
  fw::MenuItem* editPaste = nullptr;
  LifeWindow* window = nullptr;
};

// Items with AutoEnable are enabled first. Then the application's EnableMenuItems runs, then the
// front window's, and only then the handler.
TEST_F(MenuTest, EnableMenuItemsOfAppAndFrontWindowRunBeforeTheHandler) {
  bool enabledWhenAppAsked = false;
  app.onEnableMenuItems = [&] { enabledWhenAppAsked = fileNew->Enabled; };
  backend.chooseMenu("FileNew");
  EXPECT_TRUE(enabledWhenAppAsked);  // AutoEnable came first
  EXPECT_EQ(joined(events()), "app.EnableMenuItems life.EnableMenuItems app.FileNew");
}

struct EnableCase {
  const char* name;
  const char* item;
  bool enabledBefore;
  int appSets;  // -1: leaves it, 0: disables, 1: enables
  bool runs;
};

class MenuEnable : public MenuTest, public ::testing::WithParamInterface<EnableCase> {};

// AutoEnable turns an item on unless the application's EnableMenuItems turns it off again. A
// manual item keeps its state unless the application changes it. The handler runs exactly when the
// item ends up enabled.
TEST_P(MenuEnable, OnlyAnEnabledItemRunsItsHandler) {
  const EnableCase& c = GetParam();
  fw::MenuItem* target = bar.find(c.item);
  ASSERT_NE(target, nullptr);
  target->Enabled = c.enabledBefore;
  app.onEnableMenuItems = [&] {
    if (c.appSets >= 0) target->Enabled = c.appSets == 1;
  };
  backend.chooseMenu(c.item);
  const auto& log = events();
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("app.") + c.item), c.runs ? 1 : 0) << joined(log);
  EXPECT_EQ(target->Enabled.get(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuEnable,
                         ::testing::Values(EnableCase{"AutoEnableDisabledBefore", "FileNew", false, -1, true},
                                           EnableCase{"AutoEnableDisabledByApp", "FileNew", true, 0, false},
                                           EnableCase{"ManualStaysDisabled", "EditCopy", false, -1, false},
                                           EnableCase{"ManualEnabledByApp", "EditCopy", false, 1, true},
                                           EnableCase{"ManualStaysEnabled", "EditPaste", true, -1, true},
                                           EnableCase{"ManualDisabledByApp", "EditPaste", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a window handler for the same item, the last note is the window's. Once the window is
// closed, the application's handler runs and no window EnableMenuItems is logged.
TEST_F(MenuTest, FrontWindowHandlerTakesPrecedence) {
  window->AddMenuHandler("FileNew", [] {
    note("life.FileNew");
    return true;
  });
  backend.chooseMenu("FileNew");
  EXPECT_EQ(events().back(), "life.FileNew");
  window->Close();
  events().clear();
  backend.chooseMenu("FileNew");
  EXPECT_EQ(joined(events()), "app.EnableMenuItems app.FileNew");
}

// chooseMenu finds items at any depth. An unknown name still runs both EnableMenuItems steps but
// no handler. Child looks only at direct children, and appending nullptr throws.
TEST_F(MenuTest, ItemsAreFoundByNameAnywhereInTheBar) {
  backend.chooseMenu("HelpDeep");
  backend.chooseMenu("NoSuchItem");
  EXPECT_EQ(joined(events()),
            "app.EnableMenuItems life.EnableMenuItems app.HelpDeep app.EnableMenuItems life.EnableMenuItems");
  EXPECT_EQ(bar.find("HelpDeep")->parentItem(), bar.find("HelpSub"));
  EXPECT_EQ(bar.Child("HelpDeep"), nullptr);  // not a direct child
  EXPECT_NE(bar.Child("HelpMenu"), nullptr);
  EXPECT_THROW(bar.Append(nullptr), fw::NilObjectException);
}

// Setting the window's own bar lets chooseMenu find items that exist only there.
TEST_F(MenuTest, ItemOnlyInTheWindowsOwnBarIsFound) {
  fw::MenuBar own;
  item("WindowOnly", true, true, own);
  window->MenuBar = &own;
  window->AddMenuHandler("WindowOnly", [] {
    note("life.WindowOnly");
    return true;
  });
  backend.chooseMenu("WindowOnly");
  EXPECT_EQ(events().back(), "life.WindowOnly");
  // Points the window back at the shared bar, because own is a local destroyed when the test ends.
  window->MenuBar = &bar;
}

}  // namespace
}  // namespace fwtest
