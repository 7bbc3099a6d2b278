// The game window: its controls after opening, the Open handler, the opening
// animation, new games and new rounds.
#include <set>

#include "game_fixture.h"

namespace gametest {
namespace {

using fw::ControlKind;
using namespace assets;

// One row of the design table, holding the expected name, kind, parent, frame, visibility and
// enabled state of a control right after Open. The frame and Visible columns are compared only for
// non-timer rows, so timers carry zeros there.
struct ControlRow {
  const char* name;
  ControlKind kind;
  const char* parent;  // nullptr: the window
  int left, top, width, height;
  bool visible, enabled;
};

// Every control in creation order, as it stands right after the window opened
// (the Open handler shows pbNewGame and disables the Listen buttons).
const ControlRow kControls[] = {
    {"Rectangle4", ControlKind::Rectangle, nullptr, 651, 386, 282, 287, true, true},
    {"Canvas4", ControlKind::Canvas, "Rectangle4", 667, 396, 250, 220, true, true},
    {"BevelButton4", ControlKind::BevelButton, "Canvas4", 673, 402, 60, 22, true, false},
    {"stBlock4", ControlKind::StaticText, "Rectangle4", 659, 632, 266, 28, true, true},
    {"Rectangle3", ControlKind::Rectangle, nullptr, 291, 386, 282, 287, true, true},
    {"Canvas3", ControlKind::Canvas, "Rectangle3", 303, 396, 250, 220, true, true},
    {"BevelButton3", ControlKind::BevelButton, "Canvas3", 309, 402, 60, 22, true, false},
    {"stBlock3", ControlKind::StaticText, "Rectangle3", 299, 632, 266, 28, true, true},
    {"Rectangle2", ControlKind::Rectangle, nullptr, 651, 17, 282, 287, true, true},
    {"Canvas2", ControlKind::Canvas, "Rectangle2", 667, 27, 250, 220, true, true},
    {"BevelButton2", ControlKind::BevelButton, "Canvas2", 673, 33, 60, 22, true, false},
    {"stBlock2", ControlKind::StaticText, "Rectangle2", 659, 260, 266, 28, true, true},
    {"Rectangle1", ControlKind::Rectangle, nullptr, 291, 17, 282, 287, true, true},
    {"Canvas1", ControlKind::Canvas, "Rectangle1", 303, 27, 250, 220, true, true},
    {"BevelButton1", ControlKind::BevelButton, "Canvas1", 309, 33, 60, 22, true, false},
    {"stBlock1", ControlKind::StaticText, "Rectangle1", 299, 260, 266, 28, true, true},
    {"efStringLength", ControlKind::StaticText, nullptr, 31, 211, 230, 28, false, true},
    {"efRoundNumber", ControlKind::StaticText, nullptr, 31, 131, 230, 28, false, true},
    {"efScore", ControlKind::StaticText, nullptr, 31, 171, 230, 28, false, true},
    {"Canvas5", ControlKind::Canvas, nullptr, 33, 37, 196, 70, true, true},
    {"stGoal", ControlKind::StaticText, nullptr, 66, 256, 155, 46, false, true},
    {"cvGameOver", ControlKind::Canvas, nullptr, 379, 705, 470, 96, false, true},
    {"tmrGameOver", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"pbNewGame", ControlKind::PushButton, nullptr, 29, 433, 200, 40, true, false},
    {"pbShowMe", ControlKind::PushButton, nullptr, 515, 325, 200, 40, false, false},
    {"Canvas6", ControlKind::Canvas, nullptr, 500, 310, 227, 66, true, true},
    {"tmrPlayGame", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"tmrRespond", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"tmrCheckAnswer", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"tmrFlashRound", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"tmrFlashScore", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"tmrFlashPattern", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"tmrRotateBlocks", ControlKind::Timer, nullptr, 0, 0, 0, 0, false, true},
    {"stCaption", ControlKind::StaticText, nullptr, 11, 360, 240, 20, false, true},
};

// Expected styling of one static text after Open. Every row is also checked for the Geneva font,
// black text and no bold, italic or underline, so those need no columns.
struct TextRow {
  const char* name;
  const char* text;
  int size;
  int align;
  bool multiline;
};

// Texts after Open: the read-outs and the goal already carry their numbers.
const TextRow kTexts[] = {
    {"stBlock4", "", 24, fw::AlignCenter, false},
    {"stBlock3", "", 24, fw::AlignCenter, false},
    {"stBlock2", "", 24, fw::AlignCenter, false},
    {"stBlock1", "", 24, fw::AlignCenter, false},
    {"efStringLength", "Pattern Length: 0", 24, fw::AlignLeft, false},
    {"efRoundNumber", "Round Number: 0", 24, fw::AlignLeft, false},
    {"efScore", "Score: 0", 24, fw::AlignLeft, false},
    {"stGoal", "Repeat 0 in a row to move to next round.", 14, fw::AlignLeft, true},
    {"stCaption", " -", 10, fw::AlignCenter, false},
};

// Expected Period of a timer and whether it runs. running true is checked as Mode 2 and false as
// Mode 0, and running() must agree.
struct TimerRow {
  const char* name;
  int period;
  bool running;
};

// Only tmrRotateBlocks runs after opening. Its 450 ms period sets the animation ticks tested below
// at 450, 900 and so on.
const TimerRow kTimers[] = {
    {"tmrGameOver", 15, false},   {"tmrPlayGame", 400, false},     {"tmrRespond", 25, false},
    {"tmrCheckAnswer", 10, false}, {"tmrFlashRound", 100, false},  {"tmrFlashScore", 100, false},
    {"tmrFlashPattern", 100, false}, {"tmrRotateBlocks", 450, true},
};

// Reinterprets a framework control as its concrete type with an unchecked static_cast. The caller
// must name a control of that type, because a wrong kind is undefined behaviour rather than a test
// failure, and the pointer is dereferenced unchecked.
template <class C>
C& as(fw::Control* c) {
  return static_cast<C&>(*c);
}

using GameWindow = GameTest;

// Walks the window's control list by position against kControls, so the count, the creation order
// and each index() must match the table exactly. The test then checks texts, rectangles, bevel
// buttons, backdrops, push buttons and timers in turn.
TEST_F(GameWindow, ControlsAfterOpenFollowTheDesignTable) {
  const auto& controls = w->controls();
  // ASSERT rather than EXPECT, so a count mismatch stops the test before the loop reads past the
  // end of kControls.
  ASSERT_EQ(controls.size(), std::size(kControls));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ControlRow& row = kControls[i];
    SCOPED_TRACE(row.name);
    fw::Control* c = controls[i];
    EXPECT_EQ(c->name(), row.name);
    EXPECT_EQ(c->kind(), row.kind);
    EXPECT_EQ(c->index(), int(i));
    if (row.parent) {
      // Asserting first keeps the next line from dereferencing a null parent.
      ASSERT_NE(c->parent(), nullptr);
      EXPECT_EQ(c->parent()->name(), row.parent);
    } else {
      EXPECT_EQ(c->parent(), nullptr);
    }
    // Timers have no frame or visibility to compare, but Enabled is still checked for every row.
    if (row.kind != ControlKind::Timer) {
      EXPECT_EQ(c->Left.get(), row.left);
      EXPECT_EQ(c->Top.get(), row.top);
      EXPECT_EQ(c->Width.get(), row.width);
      EXPECT_EQ(c->Height.get(), row.height);
      EXPECT_EQ(c->Visible.get(), row.visible);
    }
    EXPECT_EQ(c->Enabled.get(), row.enabled);
  }

  for (const TextRow& row : kTexts) {
    SCOPED_TRACE(row.name);
    auto& t = as<fw::StaticText>(w->control(row.name));
    EXPECT_EQ(t.Text.get(), row.text);
    EXPECT_EQ(t.TextSize.get(), row.size);
    EXPECT_EQ(t.TextAlign.get(), row.align);
    EXPECT_EQ(t.Multiline.get(), row.multiline);
    EXPECT_EQ(t.TextFont.get(), "Geneva");
    EXPECT_EQ(t.TextColor.get(), kBlack);
    EXPECT_FALSE(t.Bold.get() || t.Italic.get() || t.Underline.get());
  }

  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    auto& r = as<fw::Rectangle>(w->control("Rectangle" + std::to_string(n)));
    EXPECT_EQ(r.FillColor.get(), kWhite);
    EXPECT_EQ(r.BorderWidth.get(), 5);
    EXPECT_EQ(r.TopLeftColor.get(), kBlack);
    EXPECT_EQ(r.BottomRightColor.get(), fw::RGB(128, 128, 128));
    auto& b = as<fw::BevelButton>(w->control("BevelButton" + std::to_string(n)));
    EXPECT_EQ(b.Caption.get(), "Listen");
    EXPECT_EQ(b.TextSize.get(), 12);
    EXPECT_EQ(b.TextFont.get(), "Geneva");
  }

  // Each canvas paired with the picture its Backdrop must hold.
  const std::pair<const char*, fw::Picture> backdrops[] = {
      {"Canvas1", redBlock()},   {"Canvas2", blueBlock()},          {"Canvas3", yellowBlock()},
      {"Canvas4", greenBlock()}, {"Canvas5", QELMemorySplashSmall()}, {"cvGameOver", GameOver2()},
      {"Canvas6", pLoading()},
  };
  for (const auto& [name, picture] : backdrops) {
    // A null asset would let the comparison pass for a canvas that has no backdrop, so the picture
    // must exist first.
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_EQ(as<fw::Canvas>(w->control(name)).Backdrop.get(), picture) << name;
  }

  EXPECT_EQ(w->pbNewGame.Caption.get(), "New Game");
  EXPECT_EQ(w->pbNewGame.TextSize.get(), 18);
  EXPECT_FALSE(w->pbNewGame.Default.get());
  EXPECT_FALSE(w->pbNewGame.Cancel.get());
  EXPECT_EQ(w->pbShowMe.Caption.get(), "Tell Me The Pattern");  // the start mode is VoicePattern
  EXPECT_EQ(w->pbShowMe.TextSize.get(), 14);
  EXPECT_EQ(w->pbShowMe.TextFont.get(), "Geneva");
  EXPECT_TRUE(w->pbShowMe.Default.get());
  EXPECT_FALSE(w->pbShowMe.Cancel.get());

  for (const TimerRow& row : kTimers) {
    SCOPED_TRACE(row.name);
    auto& t = as<fw::Timer>(w->control(row.name));
    EXPECT_EQ(t.Period.get(), row.period);
    EXPECT_EQ(t.Mode.get(), row.running ? 2 : 0);
    EXPECT_EQ(t.running(), row.running);
  }
}

// Min and max sizes equal the size, so the 969 by 700 frame cannot change even apart from
// Resizeable.
TEST_F(GameWindow, FrameIsFixedUntitledWhiteWithoutCloseBox) {
  EXPECT_EQ(w->MenuBar.get(), static_cast<fw::MenuBar*>(&app::MenuBar1()));
  EXPECT_EQ(w->Width.get(), 969);
  EXPECT_EQ(w->Height.get(), 700);
  EXPECT_EQ(w->MinWidth.get(), 969);
  EXPECT_EQ(w->MaxWidth.get(), 969);
  EXPECT_EQ(w->MinHeight.get(), 700);
  EXPECT_EQ(w->MaxHeight.get(), 700);
  EXPECT_FALSE(w->Resizeable.get());
  EXPECT_EQ(w->Title.get(), "");
  EXPECT_TRUE(w->HasBackColor.get());
  EXPECT_EQ(w->BackColor.get(), kWhite);
  EXPECT_FALSE(w->CloseButton.get());
  EXPECT_TRUE(w->MinimizeButton.get());
  EXPECT_FALSE(w->MaximizeButton.get());
  EXPECT_TRUE(w->Visible.get());
}

// Instance properties begin at zero or empty. Calling the accessor twice yields the same window,
// and the runtime holds exactly that one window under its qualified name.
TEST_F(GameWindow, InstancePropertiesStartAtZeroAndAccessorKeepsOneWindow) {
  EXPECT_FALSE(w->bReadyDisplayGameOver);
  EXPECT_FALSE(w->bReadyToAcceptAnswer);
  EXPECT_FALSE(w->bReclick1 || w->bReclick2 || w->bReclick3 || w->bReclick4);
  EXPECT_EQ(w->sCard1Title + w->sCard2Title + w->sCard3Title + w->sCard4Title + w->sPattern, "");
  for (auto v : {w->iStep, w->iPositionToStep, w->iClicks, w->iRect1Color, w->iRect2Color, w->iRect3Color,
                 w->iRect4Color, w->iReadyToClear, w->iRndFlashCount, w->iScoreFlashCode, w->iPatternFlashCount,
                 w->iRotateBlocks})
    EXPECT_EQ(v, 0);
  // 1001 entries are enough for the pattern length of 1000 that round 500 reaches below.
  EXPECT_EQ(w->iPattern.size(), 1001u);
  EXPECT_EQ(w->iAnswer.size(), 1001u);
  // The OR is zero only when both values are zero, so one assertion covers both arrays at each
  // index.
  for (std::size_t i = 0; i < 1001; ++i) ASSERT_EQ(w->iPattern[i] | w->iAnswer[i], 0) << i;

  EXPECT_EQ(&game::wMemoryGame(), w);
  EXPECT_EQ(&game::wMemoryGame(), w);
  EXPECT_EQ(h->runtime.windows().size(), 1u);
  EXPECT_EQ(h->runtime.findWindow("wMemoryGame.wMemoryGame"), w);
}

// One run of Open under a game mode: the caption pbShowMe holds before Open and the caption
// expected afterwards.
struct OpenCase {
  const char* mode;
  const char* captionBefore;
  const char* captionAfter;
};

// For each mode the harness restarts, everything Open touches is scrambled, and Event_Open is
// dispatched again. The table shows the caption swap needs an exact mode: VoicePattern gives Tell
// Me, ColoredPattern gives Show Me, and a differently cased or empty mode leaves the caption as it
// was.
TEST_F(GameWindow, OpenHandlerSetsFontsCaptionCountersAndStartsTheAnimation) {
  const OpenCase cases[] = {
      {"VoicePattern", "Show Me The Pattern", "Tell Me The Pattern"},
      {"ColoredPattern", "Tell Me The Pattern", "Show Me The Pattern"},
      {"voicepattern", "Show Me The Pattern", "Show Me The Pattern"},  // unknown: the design caption stays
      {"", "Show Me The Pattern", "Show Me The Pattern"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.mode);
    start(7);
    // Disturb everything that Open sets, then run it again under the mode.
    mGlobals::sAppFont = "Charcoal";
    mGlobals::sGameMode = c.mode;
    mGlobals::iRoundNumber = 7, mGlobals::iStringLength = 5, mGlobals::iScore = 120, mGlobals::iGoal = 9;
    mGlobals::sPracticeMode = "";
    w->pbShowMe.Caption = c.captionBefore;
    w->bReadyToAcceptAnswer = true;
    w->iStep = 4;
    w->iRotateBlocks = 3;
    w->Canvas6.Backdrop = nullptr;
    for (int n = 1; n <= 4; ++n) as<fw::BevelButton>(w->control("BevelButton" + std::to_string(n))).Enabled = true;
    w->pbNewGame.Visible = false;
    w->pbNewGame.Enabled = true;
    w->tmrRotateBlocks.Mode = 0;
    w->tmrRotateBlocks.Period = 1;
    const std::int64_t t0 = now();
    ASSERT_TRUE(h->runtime.dispatch([this] { w->Event_Open(); }));

    for (const char* name : {"efRoundNumber", "efScore", "efStringLength", "stGoal", "stBlock1", "stBlock2", "stBlock3",
                             "stBlock4"})
      EXPECT_EQ(as<fw::StaticText>(w->control(name)).TextFont.get(), "Charcoal") << name;
    EXPECT_EQ(w->pbNewGame.TextFont.get(), "Charcoal");
    // Only the read-outs, the goal, the block texts and pbNewGame take the app font. pbShowMe,
    // stCaption and the bevel buttons keep Geneva.
    EXPECT_EQ(w->pbShowMe.TextFont.get(), "Geneva");
    EXPECT_EQ(w->stCaption.TextFont.get(), "Geneva");
    EXPECT_EQ(w->BevelButton1.TextFont.get(), "Geneva");
    EXPECT_EQ(w->stBlock1.TextSize.get(), 24);
    EXPECT_EQ(w->pbShowMe.Caption.get(), c.captionAfter);
    EXPECT_EQ(mGlobals::iRoundNumber, 0);
    EXPECT_EQ(mGlobals::iStringLength, 0);
    EXPECT_EQ(mGlobals::iScore, 0);
    EXPECT_EQ(mGlobals::iGoal, 0);
    EXPECT_EQ(mGlobals::sPracticeMode, "fourSquarePractice");
    EXPECT_FALSE(w->bReadyToAcceptAnswer);
    EXPECT_EQ(w->iStep, 0);
    EXPECT_EQ(w->efRoundNumber.Text.get(), "Round Number: 0");
    EXPECT_EQ(w->efScore.Text.get(), "Score: 0");
    EXPECT_EQ(w->efStringLength.Text.get(), "Pattern Length: 0");
    EXPECT_EQ(w->stGoal.Text.get(), "Repeat 0 in a row to move to next round.");
    EXPECT_FALSE(w->efRoundNumber.Visible || w->efScore.Visible || w->efStringLength.Visible || w->stGoal.Visible);
    EXPECT_EQ(w->Canvas6.Backdrop.get(), pLoading());
    EXPECT_FALSE(w->BevelButton1.Enabled || w->BevelButton2.Enabled || w->BevelButton3.Enabled ||
                 w->BevelButton4.Enabled);
    EXPECT_TRUE(w->pbNewGame.Visible);
    EXPECT_FALSE(w->pbNewGame.Enabled);
    EXPECT_EQ(w->iRotateBlocks, 0);
    // Open restores the 450 ms period and Mode 2 even after both were disturbed, so the next tick
    // is due 450 ms after t0.
    EXPECT_EQ(w->tmrRotateBlocks.Period.get(), 450);
    EXPECT_EQ(w->tmrRotateBlocks.Mode.get(), 2);
    EXPECT_EQ(w->tmrRotateBlocks.due(), t0 + 450);
  }
}

// Both AutoEnable and Enabled are switched off, so an enabled item after updateMenus shows that
// the window's menu handler enables it.
TEST_F(GameWindow, MenuItemNewGameIsEnabledWheneverMenusAreUpdated) {
  fw::MenuItem* item = app::MenuBar1().find("FileNewGame");
  ASSERT_NE(item, nullptr);
  item->AutoEnable = false;  // only the window's handler may enable it now
  item->Enabled = false;
  h->runtime.updateMenus();
  EXPECT_TRUE(item->Enabled.get());
}

// ---------------------------------------------------------------- opening animation

class OpeningAnimation : public GameTest, public ::testing::WithParamInterface<bool> {};

// Ticks fall every 450 ms. Ticks 1 to 5 show the rows above, and tick 6 ends the animation. Each
// tick stops sPoints and, with sound on, plays it again at the same moment. For example, tick 3 at
// 1350 ms shows green, yellow, red, blue and sets iRotateBlocks to 3.
TEST_P(OpeningAnimation, FiveArrangementsThenNewGameIsOffered) {
  const bool soundOn = GetParam();
  mGlobals::bSoundOn = soundOn;
  using Pic = fw::Picture (*)();
  const Pic rows[5][4] = {
      {redBlock, blueBlock, yellowBlock, greenBlock},   {yellowBlock, redBlock, blueBlock, greenBlock},
      {greenBlock, yellowBlock, redBlock, blueBlock},   {blueBlock, greenBlock, redBlock, yellowBlock},
      {redBlock, blueBlock, yellowBlock, greenBlock},
  };
  // 449 ms is one short of the first tick, so nothing has sounded yet. The next millisecond
  // reaches t = 450.
  be().advance(449);
  EXPECT_TRUE(be().sounds.empty());
  be().advance(1);
  for (int tick = 1; tick <= 6; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    // Tick 1 was reached above. Each later tick clears the recorded sounds and advances one
    // period, so heard() holds only that tick's sounds.
    if (tick > 1) {
      be().sounds.clear();
      be().advance(450);
    }
    // Expected virtual time of this tick, e.g. tick 4 at 1800 ms.
    const std::int64_t t = 450 * tick;
    std::vector<Heard> expected = {stop(sPoints(), t)};
    if (soundOn) expected.push_back(play(sPoints(), t));
    EXPECT_EQ(heard(), expected);
    if (tick <= 5) {
      EXPECT_EQ(w->Canvas1.Backdrop.get(), rows[tick - 1][0]());
      EXPECT_EQ(w->Canvas2.Backdrop.get(), rows[tick - 1][1]());
      EXPECT_EQ(w->Canvas3.Backdrop.get(), rows[tick - 1][2]());
      EXPECT_EQ(w->Canvas4.Backdrop.get(), rows[tick - 1][3]());
      EXPECT_EQ(w->iRotateBlocks, tick);
      EXPECT_FALSE(mGlobals::bRotateFinished);
      EXPECT_FALSE(w->pbNewGame.Enabled);
      EXPECT_TRUE(w->tmrRotateBlocks.running());
      // File > New Game does nothing yet, although the item is enabled.
      newGame();
      EXPECT_EQ(mGlobals::iRoundNumber, 0);
      EXPECT_FALSE(w->pbShowMe.Visible);
      EXPECT_TRUE(w->pbNewGame.Visible);
    }
  }
  // After the sixth tick, New Game is offered as the default button, the timer is stopped in Mode
  // 0 and the counter is back to 0.
  EXPECT_TRUE(w->pbNewGame.Visible);
  EXPECT_TRUE(w->pbNewGame.Default);
  EXPECT_TRUE(w->pbNewGame.Enabled);
  EXPECT_EQ(w->tmrRotateBlocks.Mode.get(), 0);
  EXPECT_FALSE(w->tmrRotateBlocks.running());
  EXPECT_EQ(w->iRotateBlocks, 0);
  EXPECT_TRUE(mGlobals::bRotateFinished);
  // The sixth tick changes no backdrop, so the fifth row, which equals the design arrangement,
  // remains.
  EXPECT_EQ(w->Canvas1.Backdrop.get(), redBlock());  // the design arrangement stays
  EXPECT_FALSE(w->BevelButton1.Enabled);

  be().sounds.clear();
  // 5000 ms spans more than eleven periods. Silence here shows the timer does not restart.
  be().advance(5000);
  EXPECT_TRUE(be().sounds.empty()) << "the animation runs once";
  newGame();
  EXPECT_EQ(mGlobals::iRoundNumber, 1);
  EXPECT_TRUE(w->pbShowMe.Visible);
}

// Instances are named On and Off after the sound setting.
INSTANTIATE_TEST_SUITE_P(Sound, OpeningAnimation, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// Each tick reads bSoundOn when it fires. With sound off for the second tick no play is added, and
// switching it on before the third brings the count to 2.
TEST_F(GameWindow, SoundSwitchedDuringTheAnimationAppliesFromTheNextTick) {
  be().advance(450);
  EXPECT_EQ(be().plays(sPoints().data()), 1);
  mGlobals::bSoundOn = false;
  be().advance(450);
  EXPECT_EQ(be().plays(sPoints().data()), 1);
  mGlobals::bSoundOn = true;
  be().advance(450);
  EXPECT_EQ(be().plays(sPoints().data()), 2);
}

// ---------------------------------------------------------------- new game

class NewGame : public GameTest, public ::testing::WithParamInterface<bool> {};

// Starts from the finished opening and plants stale state, then runs newGame. It checks the
// round-one counters, the cleared answers, the visible read-outs, the parked loading canvas, the
// enabled Listen buttons, the swapped push buttons and four distinct dealt cards.
TEST_P(NewGame, SetsUpRoundOneWithFourDistinctCards) {
  const bool soundOn = GetParam();
  finishOpening();
  mGlobals::bSoundOn = soundOn;
  // Leftovers that a new game must clear (or, by design, keep).
  w->bReadyToAcceptAnswer = true;
  w->iStep = 5, w->iClicks = 3, w->iRect2Color = 7;
  w->iAnswer.fill(3);
  mGlobals::iScore = 70;
  w->stCaption.Text = "old";
  // The three timers are set running so the test can see newGame stop them.
  w->tmrPlayGame.Mode = 2, w->tmrRespond.Mode = 2, w->tmrCheckAnswer.Mode = 2;
  be().sounds.clear();
  // Captured before newGame because the new-game sound, when on, is expected at this same virtual
  // time.
  const std::int64_t t = now();

  newGame();

  EXPECT_EQ(heard(), soundOn ? std::vector<Heard>{play(sNewGame(), t)} : std::vector<Heard>{});
  EXPECT_FALSE(w->tmrPlayGame.running() || w->tmrRespond.running() || w->tmrCheckAnswer.running());
  EXPECT_FALSE(w->bReadyToAcceptAnswer) << "clicks before the first presentation must not count";
  EXPECT_EQ(mGlobals::iRoundNumber, 1);
  EXPECT_EQ(mGlobals::iStringLength, 1);
  EXPECT_EQ(mGlobals::iScore, 0);
  // The goal is twice the round number (see GoalSetterDoublesTheRoundNumber), so round 1 gives 2.
  EXPECT_EQ(mGlobals::iGoal, 2);
  EXPECT_EQ(mGlobals::sPracticeMode, "fourSquarePractice");
  EXPECT_EQ(w->iStep, 0);
  EXPECT_EQ(w->iClicks, 0);
  EXPECT_EQ(w->iRect1Color + w->iRect2Color + w->iRect3Color + w->iRect4Color, 0);
  for (std::size_t i = 0; i < 1001; ++i) ASSERT_EQ(w->iAnswer[i], 0) << i;
  EXPECT_EQ(w->efRoundNumber.Text.get(), "Round Number: 1");
  EXPECT_EQ(w->efScore.Text.get(), "Score: 0");
  EXPECT_EQ(w->efStringLength.Text.get(), "Pattern Length: 1");
  EXPECT_EQ(w->stGoal.Text.get(), "Repeat 2 in a row to move to next round.");
  EXPECT_TRUE(w->efRoundNumber.Visible && w->efScore.Visible && w->efStringLength.Visible && w->stGoal.Visible);
  EXPECT_EQ(w->Canvas6.Backdrop.get(), pLoading());
  EXPECT_FALSE(w->Canvas6.Visible);
  EXPECT_FALSE(w->Canvas6.Enabled);
  // A left edge of 1000 lies beyond the 969-pixel window width, which takes the canvas out of
  // view.
  EXPECT_EQ(w->Canvas6.Left.get(), 1000);
  EXPECT_EQ(w->stCaption.Left.get(), 14);
  EXPECT_EQ(w->stCaption.Top.get(), 405);
  EXPECT_TRUE(w->stCaption.Visible);
  EXPECT_EQ(w->stCaption.Text.get(), "");
  EXPECT_TRUE(w->BevelButton1.Enabled && w->BevelButton2.Enabled && w->BevelButton3.Enabled && w->BevelButton4.Enabled);
  EXPECT_FALSE(w->pbNewGame.Enabled || w->pbNewGame.Default || w->pbNewGame.Visible);
  EXPECT_TRUE(w->pbShowMe.Enabled && w->pbShowMe.Visible);
  EXPECT_EQ(w->pbShowMe.Left.get(), 515);

  std::set<int> cards;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    auto s = w->slot(n);
    fw::Picture p = s.picture.Backdrop;
    ASSERT_NE(p, nullptr);
    // Maps a picture back to its card number, e.g. picture id 130 is card 3. Valid cards run from
    // 1 to 117.
    const int card = p->id - 127;  // the fixture's card n has picture n + 127
    ASSERT_GE(card, 1);
    ASSERT_LE(card, 117);
    cards.insert(card);
    EXPECT_EQ(s.title, mGlobals::mGetCardTitle(card));
    EXPECT_EQ(s.word.Text.get(), s.title);
  }
  // Four distinct entries in the set mean no card was dealt twice.
  EXPECT_EQ(cards.size(), 4u);
  // No resource fork may remain open once the deal is done.
  EXPECT_EQ(h->runtime.openResourceForks(), 0) << "the card file stays open";
  expectPatternValid(*w);
  EXPECT_TRUE(be().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Sound, NewGame, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// Four seeds with 60 games each. Every pattern must be valid, each must differ from the game
// before, and the four titles must be distinct.
TEST_F(GameWindow, EveryDrawnPatternAndDealHoldsItsInvariants) {
  for (std::uint64_t seed : {1u, 2u, 99u, 4242u}) {
    SCOPED_TRACE(seed);
    start(seed);
    finishOpening();
    // Starts all zeros, so the first game is compared against an empty pattern.
    std::array<std::int32_t, 1001> last{};
    for (int game = 0; game < 60; ++game) {
      newGame();
      expectPatternValid(*w);
      if (HasFatalFailure()) return;
      // Compares only with the previous game, not with all earlier ones.
      EXPECT_NE(w->iPattern, last) << "each game draws a new pattern";
      last = w->iPattern;
      std::set<std::string> words = {w->sCard1Title, w->sCard2Title, w->sCard3Title, w->sCard4Title};
      EXPECT_EQ(words.size(), 4u);
    }
  }
}

class NewRound : public GameTest, public ::testing::WithParamInterface<const char*> {};

// Round 1 has a goal of 2, so the second perfect turn ends it. The score earned so far carries
// into round 2 while the pattern length returns to 1 and a new pattern is drawn.
TEST_P(NewRound, SecondMatchedTurnStartsRoundTwoKeepingTheScore) {
  const std::string mode = GetParam();
  startGame(mode);
  const fw::Picture before[4] = {w->Canvas1.Backdrop, w->Canvas2.Backdrop, w->Canvas3.Backdrop, w->Canvas4.Backdrop};
  const std::string titles = w->sCard1Title + "|" + w->sCard2Title + "|" + w->sCard3Title + "|" + w->sCard4Title;
  const auto pattern = w->iPattern;
  playPerfectTurn();
  EXPECT_EQ(mGlobals::iRoundNumber, 1);
  playPerfectTurn();
  be().sounds.clear();
  EXPECT_EQ(mGlobals::iRoundNumber, 2);
  EXPECT_EQ(mGlobals::iGoal, 4);
  EXPECT_EQ(mGlobals::iStringLength, 1);
  EXPECT_EQ(mGlobals::iScore, 30);
  EXPECT_EQ(w->iStep, 0);
  EXPECT_EQ(w->efScore.Text.get(), "Score: 30");
  EXPECT_EQ(w->efRoundNumber.Text.get(), "Round Number: 2");
  EXPECT_EQ(w->stGoal.Text.get(), "Repeat 4 in a row to move to next round.");
  EXPECT_EQ(w->efStringLength.Text.get(), "Pattern Length: 1");
  EXPECT_EQ(w->stCaption.Left.get(), 14);
  EXPECT_NE(w->iPattern, pattern);
  expectPatternValid(*w);
  for (std::size_t i = 0; i < 1001; ++i) ASSERT_EQ(w->iAnswer[i], 0);
  const std::string titlesAfter = w->sCard1Title + "|" + w->sCard2Title + "|" + w->sCard3Title + "|" + w->sCard4Title;
  const fw::Picture after[4] = {w->Canvas1.Backdrop, w->Canvas2.Backdrop, w->Canvas3.Backdrop, w->Canvas4.Backdrop};
  // VoicePattern deals new cards each round, so every slot's backdrop changes and its title
  // matches the new card. ColoredPattern keeps the same pictures and titles.
  if (mode == "VoicePattern") {
    for (int n = 0; n < 4; ++n) EXPECT_NE(after[n], before[n]) << "slot " << n + 1 << " was not dealt anew";
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(w->slot(n).title, mGlobals::mGetCardTitle(w->slot(n).picture.Backdrop.get()->id - 127));
  } else {
    for (int n = 0; n < 4; ++n) EXPECT_EQ(after[n], before[n]);
    EXPECT_EQ(titlesAfter, titles);
  }
  EXPECT_EQ(h->runtime.openResourceForks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, NewRound, ::testing::Values("VoicePattern", "ColoredPattern"));

// Rounds wrap: finishing round 499 (goal 998) gives round 500 with goal 1000, and finishing round
// 500 returns to round 1 with goal 2. The score keeps growing across the wrap.
TEST_F(GameWindow, RoundFiveHundredIsFollowedByRoundOne) {
  startGame("ColoredPattern");
  mGlobals::bSoundOn = false;
  // Stand at the last turn of round 499 and play it, then the last of round 500.
  struct Step {
    int round, goal, roundAfter, goalAfter;
  };
  for (const Step s : {Step{499, 998, 500, 1000}, Step{500, 1000, 1, 2}}) {
    SCOPED_TRACE(s.round);
    mGlobals::iRoundNumber = s.round;
    mGlobals::iGoal = s.goal;
    mGlobals::iStringLength = s.goal;
    // A pattern length equal to the goal, with iStep one short of it, places the game at the final
    // turn of the round, so the next perfect turn completes it.
    w->iStep = s.goal - 1;
    mGlobals::iScore = 5000;
    playPerfectTurn();
    EXPECT_EQ(mGlobals::iRoundNumber, s.roundAfter);
    EXPECT_EQ(mGlobals::iGoal, s.goalAfter);
    EXPECT_EQ(mGlobals::iStringLength, 1);
    // The finishing turn adds 10 per pattern element. Round 499 gives 5000 + 9980 = 14980, and
    // round 500 gives 15000, since the score is reset to 5000 before each step.
    EXPECT_EQ(mGlobals::iScore, 5000 + 10 * s.goal);
    EXPECT_EQ(w->efRoundNumber.Text.get(), "Round Number: " + std::to_string(s.roundAfter));
    EXPECT_EQ(w->stGoal.Text.get(), "Repeat " + std::to_string(s.goalAfter) + " in a row to move to next round.");
  }
}

// The goal is twice the round for every tested value, including the edges: round 0 gives 0 and
// round 500 gives 1000.
TEST_F(GameWindow, GoalSetterDoublesTheRoundNumber) {
  for (int round : {0, 1, 7, 500}) {
    mGlobals::iRoundNumber = round;
    w->mGoalSetter();
    EXPECT_EQ(mGlobals::iGoal, 2 * round);
  }
}

}  // namespace
}  // namespace gametest
