// The event loop, timers, Quit and the headless clock.
#include <gtest/gtest.h>

#include "framework_fixture.h"

namespace fwtest {
namespace {

using fw::Timer;

// Fixture for the loop tests. Its start() empties the event log, so each expected string holds
// only what the test body causes.
class LoopTest : public FrameworkTest {
 protected:
  // The base start() may log events of its own, such as window build steps. Clearing the log here
  // keeps them out of every expected string.
  void start() {
    FrameworkTest::start();
    events().clear();
  }
  // Returns the runtime's implicit TimerWindow, whose timers A, B and C these tests drive. The
  // first call builds the window and later calls hand back the same object.
  TimerWindow& timers() { return rt.implicitInstance<TimerWindow>(); }
};

// ---------------------------------------------------------------- tick order

struct OrderCase {
  const char* name;
  // Mode 0 never ticks, 1 ticks once and 2 repeats, as the cases below show. A period below 1
  // counts as 1 ms.
  int periodA, modeA;
  int periodB, modeB;
  // When true, B's Mode is set before A's. Assigning Mode is what starts a timer, so this flag
  // alone decides the start order used to break ties.
  bool startBFirst;
  // Milliseconds the clock is advanced. A tick due exactly at the horizon still runs, and the
  // clock must end exactly here.
  std::int64_t horizon;
  // Every tick logged as "name@time", joined with single spaces.
  const char* expected;
};

class TickOrder : public LoopTest, public ::testing::WithParamInterface<OrderCase> {};

// Action and Period are assigned before Mode. A Period assignment on a running timer restarts its
// countdown, so setting Period last would shift the first tick.
TEST_P(TickOrder, TicksComeInTimeOrderAndTiesInStartOrder) {
  const OrderCase& c = GetParam();
  start();
  TimerWindow& w = timers();
  w.A.Action = logTick("A");
  w.B.Action = logTick("B");
  w.A.Period = c.periodA;
  w.B.Period = c.periodB;
  if (c.startBFirst) {
    w.B.Mode = c.modeB;
    w.A.Mode = c.modeA;
  } else {
    w.A.Mode = c.modeA;
    w.B.Mode = c.modeB;
  }
  // Runs every tick due up to and including the horizon, in time order. Ticks due at the same
  // moment run in the order their timers were started.
  backend.advance(c.horizon);
  EXPECT_EQ(joined(events()), c.expected);
  EXPECT_EQ(backend.now(), c.horizon);
}

// In TenAndTwentyFive both timers are due at 50 and 100, and A runs first because it started
// first. In TwentyFiveStartedFirstStillAfterInTime B started first, so at 50 it comes before A,
// yet at 25 it still waits for A@10 and A@20. In PeriodsBelowOneCountAsOne, 0 and -7 both tick
// every millisecond.
INSTANTIATE_TEST_SUITE_P(
    Timers, TickOrder,
    ::testing::Values(
        OrderCase{"SamePeriodAThenB", 10, 2, 10, 2, false, 30, "A@10 B@10 A@20 B@20 A@30 B@30"},
        OrderCase{"SamePeriodBThenA", 10, 2, 10, 2, true, 30, "B@10 A@10 B@20 A@20 B@30 A@30"},
        OrderCase{"TenAndTwentyFive", 10, 2, 25, 2, false, 100,
                  "A@10 A@20 B@25 A@30 A@40 A@50 B@50 A@60 A@70 B@75 A@80 A@90 A@100 B@100"},
        OrderCase{"TwentyFiveStartedFirstStillAfterInTime", 10, 2, 25, 2, true, 50,
                  "A@10 A@20 B@25 A@30 A@40 B@50 A@50"},
        OrderCase{"PeriodsBelowOneCountAsOne", 0, 2, -7, 2, false, 3, "A@1 B@1 A@2 B@2 A@3 B@3"},
        OrderCase{"ModeOneFiresOnce", 10, 1, 15, 2, false, 50, "A@10 B@15 B@30 B@45"},
        OrderCase{"ModeZeroNeverTicks", 10, 0, 20, 2, false, 40, "B@20 B@40"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- changes from actions

TEST_F(LoopTest, ModeZeroInsideItsOwnActionStopsTheTimer) {
  // A tick at 10 runs A's action, and the second tick at 20 sets Mode to 0 from inside that
  // action. No tick follows up to 100.
  start();
  TimerWindow& w = timers();
  int ticks = 0;
  w.A.Period = 10;
  w.A.Action = [&] {
    note(stamp("A"));
    if (++ticks == 2) w.A.Mode = 0;
  };
  w.A.Mode = 2;
  backend.advance(100);
  EXPECT_EQ(joined(events()), "A@10 A@20");
  EXPECT_FALSE(w.A.running());
  // No timer is left in the schedule, so a driver would have nothing to wait for.
  EXPECT_FALSE(rt.nextDue().has_value());
}

// A starts at 0 with period 10, and at 7 its Mode is set to 2 again. Had that restarted the
// period, A would tick at 17, not 10.
TEST_F(LoopTest, ModeTwoOnARunningTimerKeepsItsSchedule) {
  start();
  TimerWindow& w = timers();
  w.A.Action = logTick("A");
  w.A.Period = 10;
  w.A.Mode = 2;
  backend.advance(7);
  w.A.Mode = 2;  // already running: must not restart the period
  // The same from inside another timer's action.
  w.B.Period = 3;
  w.B.Action = [&] {
    note(stamp("B"));
    w.A.Mode = 2;
    w.B.Mode = 0;
  };
  w.B.Mode = 2;  // ticks at 10, after A (started earlier)
  backend.advance(13);
  EXPECT_EQ(joined(events()), "A@10 B@10 A@20");
}

// A starts at 0, and at 5 it is switched to mode 1. It keeps its schedule, ticks once at 10 and
// then stops for good.
TEST_F(LoopTest, ModeOneOnARunningRepeatingTimerEndsItAfterTheNextTick) {
  start();
  TimerWindow& w = timers();
  w.A.Action = logTick("A");
  w.A.Period = 10;
  w.A.Mode = 2;
  backend.advance(5);
  w.A.Mode = 1;
  backend.advance(50);
  EXPECT_EQ(joined(events()), "A@10");
  // Once the single tick has run, the Mode property itself reads back 0.
  EXPECT_EQ(w.A.Mode.get(), 0);
}

struct PeriodCase {
  const char* name;
  std::int64_t changeAt;  // -1: inside the first tick's action
  // Period assigned at the moment given by changeAt.
  int newPeriod;
  // Ticks expected in the first 80 ms, with the run always totalling 80 ms.
  const char* expected;
};

class PeriodChange : public LoopTest, public ::testing::WithParamInterface<PeriodCase> {};

// A period change restarts the countdown from the moment of the change. For example, a change to
// 20 at 4 gives ticks at 24, 44 and 64. A change made inside the tick at 10 to 30 gives 40 and 70.
TEST_P(PeriodChange, NextTickComesOneNewPeriodAfterTheChange) {
  const PeriodCase& c = GetParam();
  start();
  TimerWindow& w = timers();
  bool first = true;
  w.A.Period = 10;
  w.A.Action = [&] {
    note(stamp("A"));
    // The flag limits the change to the first tick's action. Assigning Period on every tick would
    // restart the countdown each time.
    if (c.changeAt < 0 && first) w.A.Period = c.newPeriod;
    first = false;
  };
  w.A.Mode = 2;
  if (c.changeAt >= 0) {
    backend.advance(c.changeAt);
    w.A.Period = c.newPeriod;
    // Advances only the rest of the 80 ms, so both branches end with the clock at 80.
    backend.advance(80 - c.changeAt);
  } else {
    backend.advance(80);
  }
  EXPECT_EQ(joined(events()), c.expected);
}

// In SameValueRestartsThePeriod, assigning the unchanged 10 at 5 still restarts the countdown, so
// ticks fall at 15, 25 and so on, not 10, 20. In ShorterFromOutside a change to 5 at 4 gives 9, 14
// and so on, up to 79.
INSTANTIATE_TEST_SUITE_P(
    Timers, PeriodChange,
    ::testing::Values(PeriodCase{"LongerFromOutside", 4, 20, "A@24 A@44 A@64"},
                      PeriodCase{"LongerFromOutsideAfterATick", 14, 20, "A@10 A@34 A@54 A@74"},
                      PeriodCase{"ShorterFromOutside", 4, 5, "A@9 A@14 A@19 A@24 A@29 A@34 A@39 A@44 A@49 A@54 A@59 A@64 A@69 A@74 A@79"},
                      PeriodCase{"SameValueRestartsThePeriod", 5, 10, "A@15 A@25 A@35 A@45 A@55 A@65 A@75"},
                      PeriodCase{"InsideOwnAction", -1, 30, "A@10 A@40 A@70"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tick at 10 sets Period to 0, which counts as 1 ms. Each following millisecond then ticks, at
// 11, 12 and 13.
TEST_F(LoopTest, PeriodZeroInsideOwnActionTicksEveryMillisecond) {
  start();
  TimerWindow& w = timers();
  int ticks = 0;
  w.A.Period = 10;
  w.A.Action = [&] {
    note(stamp("A"));
    if (++ticks == 1) w.A.Period = 0;
  };
  w.A.Mode = 2;
  backend.advance(13);
  EXPECT_EQ(joined(events()), "A@10 A@11 A@12 A@13");
}

// A and B both start at 0 with period 10, A first. In A's first tick at 10, B is stopped while its
// own tick at 10 is still pending, and C is started with period 5. C's first tick therefore comes
// at 15. At 20, A comes before C because A started earlier.
TEST_F(LoopTest, StartingAndStoppingOtherTimersAffectsLaterTicksOnly) {
  start();
  TimerWindow& w = timers();
  w.A.Period = 10;
  w.B.Period = 10;
  w.C.Period = 5;
  w.B.Action = logTick("B");
  w.C.Action = logTick("C");
  bool first = true;
  w.A.Action = [&] {
    note(stamp("A"));
    if (!first) return;
    first = false;
    w.B.Mode = 0;  // B was due now too, after A: that tick must not come
    w.C.Mode = 2;  // first tick one period after now, never at once
  };
  w.A.Mode = 2;
  w.B.Mode = 2;
  backend.advance(20);
  EXPECT_EQ(joined(events()), "A@10 C@15 A@20 C@20");
}

// All three Mode assignments happen at time 0, so both timers are due at 10. Stopping and
// restarting A puts it after B in start order.
TEST_F(LoopTest, RestartedTimerTiesAfterTimersStartedBeforeIt) {
  start();
  TimerWindow& w = timers();
  w.A.Period = 10;
  w.B.Period = 10;
  w.A.Action = logTick("A");
  w.B.Action = logTick("B");
  w.A.Mode = 2;
  w.B.Mode = 2;
  w.A.Mode = 0;
  w.A.Mode = 2;  // now started after B
  backend.advance(10);
  EXPECT_EQ(joined(events()), "B@10 A@10");
}

// Closing the window removes its timers from the schedule, and the clock can move on with no
// further ticks.
TEST_F(LoopTest, TimerOfAClosedWindowNeverTicksAgain) {
  start();
  TimerWindow& w = timers();
  w.A.Period = 10;
  w.A.Action = logTick("A");
  w.A.Mode = 2;
  backend.advance(10);
  w.Close();
  backend.advance(50);
  EXPECT_EQ(joined(events()), "A@10");
  EXPECT_FALSE(rt.nextDue().has_value());
}

// ---------------------------------------------------------------- no overlap

TEST_F(LoopTest, HandlersNeverOverlap) {
  start();
  TimerWindow& w = timers();
  // A window with an Ok button and a canvas, so the action below can try to deliver input while a
  // handler runs.
  ControlsWindow& c = rt.implicitInstance<ControlsWindow>();
  c.ok.Action = [] { note("ok"); };
  w.A.Period = 10;
  w.B.Period = 10;
  w.B.Action = logTick("B");
  bool nestedRan = false;
  w.A.Action = [&] {
    note("A-begin");
    // While a timer action runs, the runtime reports that a handler is active.
    EXPECT_TRUE(rt.inHandler());
    // Dispatch is refused while a handler runs. The final check shows the callback is dropped, not
    // run later.
    EXPECT_FALSE(rt.dispatch([&] { nestedRan = true; }));
    backend.advance(50);  // must not run B (due now) or any later tick
    // Clicks, presses and Return are all refused while a handler runs, and report false.
    EXPECT_FALSE(backend.click(c, "Ok"));
    EXPECT_FALSE(backend.press(c, "Canvas"));
    EXPECT_FALSE(backend.pressReturn(c));
    backend.chooseMenu("Anything");
    // Asking for due timers from inside the handler runs none of them. B, due at 10, is logged
    // only after A ends.
    rt.runDueTimers();
    note("A-end");
    // Stops A. Otherwise A, now overdue, would also tick once the handler returns.
    w.A.Mode = 0;
  };
  w.A.Mode = 2;
  w.B.Mode = 2;
  backend.advance(10);
  EXPECT_FALSE(nestedRan);
  // The clock moved on inside A; B's tick, now late, comes once A returned.
  EXPECT_EQ(joined(events()), "A-begin A-end B@60");
  // The outer advance(10) was already overrun by the inner advance(50), so the clock stays at 60.
  EXPECT_EQ(backend.now(), 60);
}

// A thrown exception is caught for each tick and its what() text is recorded in
// backend.exceptions. Both ticks at 10 and 20 still run, and the handler flag is cleared
// afterwards.
TEST_F(LoopTest, AnExceptionInAHandlerIsReportedAndTheLoopGoesOn) {
  start();
  TimerWindow& w = timers();
  w.A.Period = 10;
  int ticks = 0;
  w.A.Action = [&] {
    ++ticks;
    throw std::runtime_error("boom");
  };
  w.A.Mode = 2;
  backend.advance(20);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(backend.exceptions, (std::vector<std::string>{"boom", "boom"}));
  EXPECT_FALSE(rt.inHandler());
}

// ---------------------------------------------------------------- Quit

enum class QuitFrom { Timer, Button, MouseDown, Menu };

struct QuitCase {
  const char* name;
  QuitFrom from;
};

class QuitInHandler : public LoopTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitInHandler, HandlerFinishesThenNothingElseRuns) {
  // A menu bar with a FileLeave item, so the Menu case has something to choose.
  auto bar = std::make_unique<fw::MenuBar>();
  auto item = std::make_unique<fw::MenuItem>();
  item->Name = "FileLeave";
  bar->Append(std::move(item));
  app.MenuBar = bar.get();
  start();
  TimerWindow& w = timers();
  ControlsWindow& c = rt.implicitInstance<ControlsWindow>();
  // Building the ControlsWindow after start() adds events of its own, so the log is cleared again.
  events().clear();
  // The message box shown before Quit is recorded. After Quit the handler still runs to its end,
  // but its second message box is not recorded.
  auto quitter = [&] {
    fw::MsgBox("before");
    note("before");
    fw::Quit();
    note("after");  // the handler runs to its end
    fw::MsgBox("after quit");
  };
  w.A.Period = 10;
  w.B.Period = 10;
  w.C.Period = 15;
  w.B.Action = logTick("B");
  w.C.Action = logTick("C");
  // B and C are started too, so that pending ticks exist. In the Timer case A ticks first at 10,
  // then quits, and B's tick at the same moment is never delivered.
  w.A.Mode = 2;
  w.B.Mode = 2;
  w.C.Mode = 2;
  switch (GetParam().from) {
    case QuitFrom::Timer:
      w.A.Action = quitter;
      backend.advance(100);
      break;
    case QuitFrom::Button:
      c.ok.Action = quitter;
      EXPECT_TRUE(backend.click(c, "Ok"));
      break;
    case QuitFrom::MouseDown:
      // Returning true asks for a MouseUp, yet "up" never appears in the log because Quit came
      // first.
      c.canvas.MouseDown = [&](int, int) {
        quitter();
        return true;
      };
      c.canvas.MouseUp = [](int, int) { note("up"); };
      EXPECT_TRUE(backend.click(c, "Canvas"));
      break;
    case QuitFrom::Menu:
      app.AddMenuHandler("FileLeave", [&] {
        quitter();
        return true;
      });
      backend.chooseMenu("FileLeave");
      break;
  }
  // Quit sets both the runtime's quitting flag and the backend's loop-quit flag.
  EXPECT_TRUE(rt.quitting());
  EXPECT_TRUE(backend.loopQuit());
  EXPECT_EQ(backend.messages, (std::vector<std::string>{"before"}));

  // Nothing more is delivered: ticks, clicks, menus, message boxes.
  backend.advance(100);
  c.cancel.Action = [] { note("cancel"); };
  EXPECT_FALSE(backend.click(c, "Cancel"));
  EXPECT_FALSE(backend.pressReturn(c));
  backend.chooseMenu("FileLeave");
  fw::MsgBox("later");
  // Choosing a menu item first runs the application's EnableMenuItems, which is why only the Menu
  // case has that note. The later chooseMenu adds nothing.
  EXPECT_EQ(joined(events()), GetParam().from == QuitFrom::Menu ? "app.EnableMenuItems before after" : "before after");
  EXPECT_EQ(backend.messages, (std::vector<std::string>{"before"}));
  // The bar is a local owned by this test, so the application must not keep pointing at it.
  app.MenuBar = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Loop, QuitInHandler,
                         ::testing::Values(QuitCase{"Timer", QuitFrom::Timer}, QuitCase{"Button", QuitFrom::Button},
                                           QuitCase{"MouseDown", QuitFrom::MouseDown},
                                           QuitCase{"Menu", QuitFrom::Menu}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the whole application. Its Open starts A with period 10, and the third tick, at 30, calls
// Quit. The driver stands for the platform loop, advancing in 5 ms steps until the loop quits.
TEST_F(LoopTest, QuitFromATimerMakesTheRunningLoopReturn) {
  int ticks = 0;
  app.onOpen = [&] {
    TimerWindow& w = timers();
    w.A.Period = 10;
    w.A.Action = [&ticks] {
      note("A");
      if (++ticks == 3) fw::Quit();
    };
    w.A.Mode = 2;
  };
  bool driverReturned = false;
  // The 10000 ms bound ends the driver even if Quit were never called.
  backend.driver = [&](fw::HeadlessBackend& b) {
    while (!b.loopQuit() && b.now() < 10000) b.advance(5);
    driverReturned = true;
  };
  rt.setApplication(&app);
  rt.run();
  EXPECT_TRUE(driverReturned);
  EXPECT_TRUE(backend.loopRan());
  EXPECT_TRUE(backend.loopQuit());
  // The ticks fall at 10, 20 and 30. The driver stops after the step that reached 30.
  EXPECT_EQ(backend.now(), 30);
  EXPECT_EQ(joined(events()), "app.Open A A A");
}

// ---------------------------------------------------------------- the headless clock

TEST_F(LoopTest, AdvanceLeavesTheClockAtNowPlusMs) {
  start();
  TimerWindow& w = timers();
  w.A.Period = 7;
  w.A.Action = [] {};
  struct Step {
    std::int64_t ms;
    bool timerOn;
  };
  // The steps include zero-length advances and advances across one or more ticks of the 7 ms
  // timer. The clock must land exactly on now plus ms in each case.
  const Step steps[] = {{0, false}, {5, false}, {12, true}, {1, true}, {0, true}, {100, true}, {3, false}};
  std::int64_t expected = backend.now();
  for (const Step& s : steps) {
    // Mode 2 on a timer that is already running keeps its schedule, so steps that stay on do not
    // restart it.
    w.A.Mode = s.timerOn ? 2 : 0;
    backend.advance(s.ms);
    expected += s.ms;
    EXPECT_EQ(backend.now(), expected) << "after advance(" << s.ms << ")";
  }
}

TEST_F(LoopTest, AdvanceUntilStopsAsSoonAsThePredicateHolds) {
  start();
  TimerWindow& w = timers();
  int a = 0, b = 0;
  w.A.Period = 10;
  w.B.Period = 10;
  w.A.Action = [&] { ++a; };
  w.B.Action = [&] { ++b; };
  w.A.Mode = 2;
  w.B.Mode = 2;

  // Holds after the third moment; B's tick at that same moment still runs,
  // and nothing later does.
  EXPECT_TRUE(backend.advanceUntil([&] { return a == 3; }, 1000));
  // a reaches 3 at 30. B's tick at that same moment still ran, and the clock did not move on past
  // 30.
  EXPECT_EQ(backend.now(), 30);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);

  // Already true: nothing runs, the clock stays.
  EXPECT_TRUE(backend.advanceUntil([] { return true; }, 1000));
  EXPECT_EQ(backend.now(), 30);
  EXPECT_EQ(b, 3);

  // Never true: false, and no tick beyond the limit.
  EXPECT_FALSE(backend.advanceUntil([] { return false; }, 25));
  // The limit allows up to 55 ms, so the ticks at 40 and 50 run and the tick at 60 does not. The
  // clock ends somewhere between the last tick and the limit.
  EXPECT_GE(backend.now(), 50);
  EXPECT_LE(backend.now(), 55);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 5);
}

// With no timers there is nothing to run, and the call simply reports the predicate's value.
TEST_F(LoopTest, AdvanceUntilWithoutTimersReturnsThePredicate) {
  start();
  EXPECT_FALSE(backend.advanceUntil([] { return false; }, 100));
  EXPECT_TRUE(backend.advanceUntil([] { return true; }, 100));
}

}  // namespace
}  // namespace fwtest
