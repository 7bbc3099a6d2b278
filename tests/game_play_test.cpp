// Playing a game: the presentation of a turn, answer clicks, judging, the
// read-out flashes, the game-over banner, whole games and live settings.
#include <algorithm>

#include "game_fixture.h"

namespace gametest {
namespace {

using namespace assets;

// Gives the colour a frame is lit with in colour mode for a round, repeating every three rounds:
// round 1 gives (1+2)%3 = 0, green; round 2 gives 1, light red; round 3 gives 2, blue; round 4 is
// green again.
fw::Color roundColour(int round) {
  switch ((round + 2) % 3) {
    case 0: return kGreen;
    case 1: return kLightRed;
    default: return kBlue;
  }
}

using Presentation = GameTest;

// For patterns of 1, 2 and 5 steps, the press sets a 400 ms pace and shows the watch picture at
// (500, 310). It hides pbShowMe by moving it to x 1000. Then n ticks each light one frame with its
// tone, and tick n+1 whitens it, plays the repeat sound and opens the prompt.
TEST_F(Presentation, ColourModeTickTableForOneAndSeveralSteps) {
  for (int n : {1, 2, 5}) {
    SCOPED_TRACE("steps " + std::to_string(n));
    // Each step count runs in a fresh program under its own seed, so the three patterns differ and
    // no state is carried over.
    start(100 + std::uint64_t(n));
    startGame("ColoredPattern");
    w->iStep = n - 1;  // the next press presents n steps
    // Cleared so that heard() holds only what the press and the ticks that follow it play.
    be().sounds.clear();
    const std::int64_t t0 = now();
    pressShowMe();
    EXPECT_EQ(heard(), std::vector<Heard>{play(sShowMe(), t0)});
    EXPECT_EQ(w->tmrPlayGame.Period.get(), 400);
    EXPECT_EQ(w->Canvas6.Backdrop.get(), Watch3());
    EXPECT_TRUE(w->Canvas6.Visible && w->Canvas6.Enabled);
    EXPECT_EQ(w->Canvas6.Left.get(), 500);
    EXPECT_EQ(w->Canvas6.Top.get(), 310);
    EXPECT_FALSE(w->pbShowMe.Enabled || w->pbShowMe.Visible);
    EXPECT_EQ(w->pbShowMe.Left.get(), 1000);
    EXPECT_FALSE(w->stCaption.Visible);
    EXPECT_EQ(w->iStep, n);
    for (int tick = 1; tick <= n + 1; ++tick) {
      SCOPED_TRACE("tick " + std::to_string(tick));
      be().sounds.clear();
      // Advancing 399 ms and then 1 ms pins each tick to the exact 400 ms boundary: nothing may
      // sound a millisecond early.
      be().advance(399);
      EXPECT_TRUE(be().sounds.empty());
      be().advance(1);
      // The time the tick must sound at: tick 2 of a press at t0 is due at t0 + 800.
      const std::int64_t t = t0 + 400 * tick;
      // Only the current step's frame is lit, so each tick also whitens the frame the tick before
      // it lit.
      std::vector<fw::Color> expected(4, kWhite);
      if (tick <= n) {
        const int slot = w->iPattern[std::size_t(tick - 1)];
        expected[std::size_t(slot - 1)] = kGreen;
        EXPECT_EQ(heard(), std::vector<Heard>{play(tone(slot), t)});
        EXPECT_FALSE(w->bReadyToAcceptAnswer);
        EXPECT_TRUE(w->tmrPlayGame.running());
      } else {
        EXPECT_EQ(heard(), std::vector<Heard>{play(sRepeat(), t)});
      }
      EXPECT_EQ(frames(), expected);
    }
    // The prompt.
    EXPECT_EQ(w->Canvas6.Left.get(), 39);
    // The prompt swaps the status picture for Repeat4, opens all four cards for clicking and
    // starts the 25 ms response timer.
    EXPECT_EQ(w->Canvas6.Backdrop.get(), Repeat4());
    EXPECT_TRUE(w->bReclick1 && w->bReclick2 && w->bReclick3 && w->bReclick4);
    EXPECT_TRUE(w->bReadyToAcceptAnswer);
    EXPECT_EQ(w->iClicks, 0);
    EXPECT_TRUE(w->stCaption.Visible);
    EXPECT_EQ(w->stCaption.Left.get(), 14);
    EXPECT_EQ(w->stCaption.Top.get(), 405);
    EXPECT_EQ(w->stCaption.Text.get(), kShownCaption);
    EXPECT_FALSE(w->tmrPlayGame.running());
    EXPECT_TRUE(w->tmrRespond.running());
    EXPECT_EQ(w->tmrRespond.Period.get(), 25);
    // Colour mode presents by light and tone only, so nothing is ever spoken.
    EXPECT_TRUE(be().spoken.empty());
  }
}

// At a 1 ms pace, each of the first n ticks appends the step's word and ", " to sPattern. Tick n+1
// speaks the whole string and sets the period to n seconds. The next tick opens the prompt. For n
// = 3: speech at t0 + 4, prompt at t0 + 3004.
TEST_F(Presentation, VoiceModeCollectsTheWordsSpeaksThemAndPromptsAfterASecondEach) {
  for (int n : {1, 3, 20}) {
    SCOPED_TRACE("steps " + std::to_string(n));
    start(200 + std::uint64_t(n));
    startGame("VoicePattern");
    w->iStep = n - 1;  // the next press presents n steps
    be().sounds.clear();
    const std::int64_t t0 = now();
    pressShowMe();
    EXPECT_EQ(w->tmrPlayGame.Period.get(), 1);
    EXPECT_EQ(w->Canvas6.Backdrop.get(), Listen());
    std::string words;
    for (int tick = 1; tick <= n; ++tick) {
      be().advance(1);
      // Built the same way the window builds sPattern, so the spoken text can be compared
      // character for character.
      words += w->slot(w->iPattern[std::size_t(tick - 1)]).word.Text.get() + ", ";
      ASSERT_EQ(w->sPattern, words) << "tick " << tick;
      EXPECT_EQ(w->iPositionToStep, tick);
    }
    EXPECT_TRUE(be().spoken.empty());
    be().advance(1);  // the speaking tick
    ASSERT_EQ(be().spoken.size(), 1u);
    EXPECT_EQ(be().spoken[0].text, words);
    EXPECT_FALSE(be().spoken[0].interrupt);
    // n collecting ticks of 1 ms each, plus the speaking tick.
    EXPECT_EQ(be().spoken[0].time, t0 + n + 1);
    EXPECT_EQ(w->tmrPlayGame.Period.get(), n * 1000);
    EXPECT_EQ(w->iPositionToStep, n + 1);
    EXPECT_FALSE(w->bReadyToAcceptAnswer);
    // One millisecond short of the n-second wait, the prompt must still be closed. The next
    // millisecond opens it.
    be().advance(n * 1000 - 1);
    EXPECT_FALSE(w->bReadyToAcceptAnswer);
    be().advance(1);
    EXPECT_TRUE(w->bReadyToAcceptAnswer);
    EXPECT_EQ(w->stCaption.Text.get(), kToldCaption);
    EXPECT_EQ(w->Canvas6.Backdrop.get(), Repeat4());
    EXPECT_EQ(frames(), std::vector<fw::Color>(4, kWhite));
    // Only two sounds play in voice mode: sShowMe at the press and sRepeat at the prompt. The
    // steps play no tones.
    EXPECT_EQ(heard(), (std::vector<Heard>{play(sShowMe(), t0), play(sRepeat(), t0 + n + 1 + n * 1000)}));
    EXPECT_EQ(be().spoken.size(), 1u);
  }
}

// The pace drops by 50 ms a round from 400 in round 1 until it reaches 100 in round 7, and stays
// there even at round 500. The round is forced after newGame, so the press must read it at press
// time.
TEST_F(Presentation, PaceAndColourFollowTheRound) {
  struct Row {
    int round, pace;
  };
  const Row rows[] = {{1, 400}, {2, 350}, {3, 300}, {4, 250}, {5, 200}, {6, 150},
                      {7, 100}, {8, 100}, {9, 100}, {500, 100}};
  startGame("ColoredPattern");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.round);
    newGame();
    mGlobals::iRoundNumber = r.round;
    pressShowMe();
    EXPECT_EQ(w->tmrPlayGame.Period.get(), r.pace);
    be().advance(r.pace);
    std::vector<fw::Color> expected(4, kWhite);
    // A one-step turn lights only its first slot, in the round's colour.
    expected[std::size_t(w->iPattern[0] - 1)] = roundColour(r.round);
    EXPECT_EQ(frames(), expected);
    be().advance(r.pace);  // whitens it and prompts
    EXPECT_TRUE(w->bReadyToAcceptAnswer);
  }
  // Checks the helper itself against the three colours of the cycle.
  EXPECT_EQ(roundColour(1), kGreen);
  EXPECT_EQ(roundColour(2), kLightRed);
  EXPECT_EQ(roundColour(3), kBlue);
}

// After a presentation is cut off, nothing whitens its lit frame, even after 5 s. The next press's
// first tick whitens every frame before lighting step one.
TEST_F(Presentation, FrameLeftLitByAnInterruptedTurnIsWhitenedByTheNextFirstTick) {
  startGame("ColoredPattern");
  w->iStep = 2;  // a turn of three steps
  pressShowMe();
  be().advance(400);
  const int lit = w->iPattern[0];
  newGame();  // stops the presentation with one frame lit
  be().advance(5000);
  EXPECT_EQ(frame(lit).FillColor.get(), kGreen);
  pressShowMe();
  be().advance(400);
  std::vector<fw::Color> expected(4, kWhite);
  // Only the new first step is green. The frame left lit is white again unless it is that same
  // slot.
  expected[std::size_t(w->iPattern[0] - 1)] = kGreen;
  EXPECT_EQ(frames(), expected);
}

// ---------------------------------------------------------------- clicks

using Clicks = GameTest;

// The lambda snapshots clicks, sounds and frame colours, clicks all four cards, and expects no
// change, no score and no judge. It is run before the press, at it, and while presenting.
TEST_F(Clicks, IgnoredWhileAnswersAreNotAccepted) {
  startGame("ColoredPattern");
  w->iStep = 2;  // a turn of three steps
  auto expectNothing = [this](const char* when) {
    SCOPED_TRACE(when);
    const std::size_t sounds = be().sounds.size();
    const int clicks = w->iClicks;
    const auto colours = frames();
    for (int n = 1; n <= 4; ++n) clickSlot(n);
    EXPECT_EQ(w->iClicks, clicks);
    EXPECT_EQ(be().sounds.size(), sounds);
    EXPECT_EQ(frames(), colours);
    EXPECT_EQ(mGlobals::iScore, 0);
    EXPECT_FALSE(w->tmrCheckAnswer.running());
  };
  expectNothing("before the first press");
  pressShowMe();
  expectNothing("at the press");
  be().advance(400);
  expectNothing("while presenting");
  // No answer entry is written while clicks are refused; the answer array is assumed to hold at
  // least 1001 entries.
  for (std::size_t i = 0; i < 1001; ++i) ASSERT_EQ(w->iAnswer[i], 0);

  // Closed by the last click of the turn until the next prompt.
  ASSERT_TRUE(be().advanceUntil([this] { return w->bReadyToAcceptAnswer; }, 10000));
  // The third right click completes the turn of three steps, and that alone must close acceptance.
  for (int i = 0; i < 3; ++i) clickSlot(w->iPattern[std::size_t(i)]);
  EXPECT_FALSE(w->bReadyToAcceptAnswer);
  const int score = mGlobals::iScore;
  // Clicks after the turn is complete and before the next prompt are neither counted nor scored.
  for (int n = 1; n <= 4; ++n) clickSlot(n);
  EXPECT_EQ(w->iClicks, 3);
  EXPECT_EQ(mGlobals::iScore, score);
}

// A right click closes only its own card. Clicking it again adds no click, no answer and no score.
// After a wrong click every card is open, so the same wrong card counts twice.
TEST_F(Clicks, SecondClickOnTheCardJustClickedRightIsIgnoredButAfterAWrongOneCounts) {
  startGame("ColoredPattern");
  w->iStep = 2;
  toPrompt();
  const int first = w->iPattern[0];
  clickSlot(first);
  EXPECT_FALSE(w->slot(first).reclick);
  for (int n = 1; n <= 4; ++n)
    if (n != first) {
      EXPECT_TRUE(w->slot(n).reclick) << n;
    }
  clickSlot(first);
  EXPECT_EQ(w->iClicks, 1);
  EXPECT_EQ(w->iAnswer[1], 0);
  // One right click so far, worth 10.
  EXPECT_EQ(mGlobals::iScore, 10);

  // A wrong click opens every card, the same one included.
  const int wrong = wrongSlotAt(1);
  clickSlot(wrong);
  EXPECT_EQ(w->iClicks, 2);
  EXPECT_TRUE(w->bReclick1 && w->bReclick2 && w->bReclick3 && w->bReclick4);
  clickSlot(wrong);
  EXPECT_EQ(w->iClicks, 3);
  EXPECT_EQ(w->iAnswer[2], wrong);
  EXPECT_TRUE(w->tmrCheckAnswer.running()) << "three clicks complete a turn of three";
}

// Each row gives the score before the click, whether the click is right, the score after, and the
// flash code. A right click adds 10. A wrong click takes 10 only from a score of at least 10;
// otherwise nothing changes and no flash starts. Each row runs with sound on and off.
TEST_F(Clicks, ScoreRulesAndTheScoreReadOut) {
  struct Row {
    int scoreBefore;
    bool right;
    int scoreAfter;
    int flashCode;  // -1: no flash starts
  };
  const Row rows[] = {
      {0, true, 10, 1}, {40, true, 50, 1}, {0, false, 0, -1}, {9, false, 9, -1}, {10, false, 0, 2}, {35, false, 25, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.scoreBefore) + (r.right ? " right" : " wrong"));
    for (bool soundOn : {true, false}) {
      SCOPED_TRACE(soundOn ? "sound on" : "sound off");
      start(31);
      startGame("ColoredPattern");
      mGlobals::bSoundOn = soundOn;
      w->iStep = 1;  // two clicks expected, so the judge stays out of it
      toPrompt();
      mGlobals::iScore = r.scoreBefore;
      // Stale text, colour and code are planted to see which of them the click overwrites.
      w->efScore.Text = "stale";
      w->efScore.TextColor = kGreen;
      w->iScoreFlashCode = 7;
      be().sounds.clear();
      // The first click is judged against step 0, so a right click uses the pattern's first slot.
      const int slot = r.right ? w->iPattern[0] : wrongSlotAt(0);
      clickSlot(slot);
      EXPECT_EQ(mGlobals::iScore, r.scoreAfter);
      EXPECT_EQ(w->efScore.Text.get(), "Score: " + std::to_string(r.scoreAfter));
      EXPECT_EQ(frame(slot).FillColor.get(), r.right ? kRightClick : kWrongClick);
      // The clicked frame's count is 10 and the other three frames' counts add to nothing.
      EXPECT_EQ(w->iRect1Color + w->iRect2Color + w->iRect3Color + w->iRect4Color, 10);
      EXPECT_EQ(w->slot(slot).flashCount, 10);
      std::vector<Heard> sounds;
      // A right click plays the card's own tone, a wrong one the wrong-answer sound. Both play at
      // the click time, and only while sound is on.
      if (soundOn) sounds.push_back(play(r.right ? tone(slot) : sWrongAnswer(), now()));
      EXPECT_EQ(heard(), sounds);
      // An unchanged score leaves the planted code 7 and green text untouched. A change starts a
      // 100 ms flash with the text turned black.
      if (r.flashCode < 0) {
        EXPECT_FALSE(w->tmrFlashScore.running());
        EXPECT_EQ(w->iScoreFlashCode, 7);
        EXPECT_EQ(w->efScore.TextColor.get(), kGreen);
      } else {
        EXPECT_TRUE(w->tmrFlashScore.running());
        EXPECT_EQ(w->tmrFlashScore.Period.get(), 100);
        EXPECT_EQ(w->iScoreFlashCode, r.flashCode);
        EXPECT_EQ(w->efScore.TextColor.get(), kBlack);
      }
    }
  }
}

// Each 25 ms serving tick lowers the clicked frame's count by one while the frame keeps its
// colour. The 11th tick, at 275 ms, whitens it. The 10 ms judge waits for white and decides at 280
// ms.
TEST_F(Clicks, ClickFlashCountsTenTicksAndTheJudgeWaitsForWhite) {
  startGame("ColoredPattern");
  toPrompt();
  const std::int64_t tp = now();
  const int slot = w->iPattern[0];
  clickSlot(slot);
  EXPECT_FALSE(w->bReadyToAcceptAnswer);
  EXPECT_TRUE(w->tmrCheckAnswer.running());
  EXPECT_EQ(w->tmrCheckAnswer.Period.get(), 10);
  for (int tick = 1; tick <= 10; ++tick) {
    be().advance(25);
    EXPECT_EQ(w->slot(slot).flashCount, 10 - tick) << tick;
    EXPECT_EQ(frame(slot).FillColor.get(), kRightClick) << tick;
    EXPECT_TRUE(w->tmrCheckAnswer.running()) << "judged before the frame was white";
  }
  be().advance(25);
  EXPECT_EQ(frame(slot).FillColor.get(), kWhite);
  EXPECT_EQ(now(), tp + 275);
  EXPECT_FALSE(w->pbShowMe.Visible);
  toJudgement();
  EXPECT_EQ(now(), tp + 280);
  // A judged turn brings pbShowMe back and stops the response timer.
  EXPECT_TRUE(w->pbShowMe.Enabled && w->pbShowMe.Visible);
  EXPECT_FALSE(w->tmrRespond.running());
}

// With frames 1 and 3 both lit, only frame 1 counts down, whichever was clicked first. Frame 3
// holds at 10 until frame 1 is white. So 22 serving ticks pass before all frames are white and the
// judge can decide.
TEST_F(Clicks, WithTwoLitFramesOnlyTheLowestCountsDown) {
  for (bool lowFirst : {true, false}) {
    SCOPED_TRACE(lowFirst ? "1 then 3" : "3 then 1");
    start(77);
    startGame("ColoredPattern");
    w->iStep = 1;
    toPrompt();
    if (lowFirst) {
      clickSlot(1);
      clickSlot(3);
    } else {
      clickSlot(3);
      clickSlot(1);
    }
    ASSERT_EQ(w->iClicks, 2);
    EXPECT_TRUE(w->tmrCheckAnswer.running());
    for (int tick = 1; tick <= 10; ++tick) {
      be().advance(25);
      EXPECT_EQ(w->iRect1Color, 10 - tick);
      EXPECT_EQ(w->iRect3Color, 10);
    }
    be().advance(25);
    EXPECT_EQ(frame(1).FillColor.get(), kWhite);
    EXPECT_NE(frame(3).FillColor.get(), kWhite);
    EXPECT_TRUE(w->tmrCheckAnswer.running());
    for (int tick = 1; tick <= 10; ++tick) {
      be().advance(25);
      EXPECT_EQ(w->iRect3Color, 10 - tick);
    }
    EXPECT_TRUE(w->tmrCheckAnswer.running());
    be().advance(25);
    EXPECT_EQ(frame(3).FillColor.get(), kWhite);
    // The judge decides on its first tick with every frame white.
    ASSERT_TRUE(be().advanceUntil([this] { return !w->tmrCheckAnswer.running(); }, 10));
  }
}

// A frame lit by hand with a count of zero is whitened by the very next serving tick instead of
// staying lit.
TEST_F(Clicks, FrameLitWithCounterZeroTurnsWhiteOnTheFirstServingTick) {
  startGame("ColoredPattern");
  w->iStep = 1;
  toPrompt();
  frame(2).FillColor = kBlue;
  w->iRect2Color = 0;
  be().advance(25);
  EXPECT_EQ(frame(2).FillColor.get(), kWhite);
}

// The four listen buttons speak their card's title without interrupting. They work even during a
// presentation and change neither the click count nor the step position.
TEST_F(Clicks, ListenButtonsSpeakTheWordAndChangeNothing) {
  startGame("ColoredPattern");
  w->iStep = 1;
  pressShowMe();
  for (int n = 1; n <= 4; ++n) {
    const int clicks = w->iClicks, pos = w->iPositionToStep;
    ASSERT_TRUE(be().click(*w, "BevelButton" + std::to_string(n)));
    EXPECT_EQ(be().spoken.back().text, w->slot(n).title);
    EXPECT_FALSE(be().spoken.back().interrupt);
    EXPECT_EQ(w->iClicks, clicks);
    EXPECT_EQ(w->iPositionToStep, pos);
  }
  EXPECT_EQ(be().spoken.size(), 4u);
}

// ---------------------------------------------------------------- judging and flashes

using Judging = GameTest;

// A wrong first click does not end the turn: answers are still accepted until all three clicks are
// in. Only then does the judge fail the turn.
TEST_F(Judging, WrongClickFailsTheTurnOnlyAfterAllClicks) {
  startGame("ColoredPattern");
  w->iStep = 2;
  toPrompt();
  clickSlot(wrongSlotAt(0));
  clickSlot(w->iPattern[1]);
  EXPECT_TRUE(w->bReadyToAcceptAnswer);
  EXPECT_FALSE(w->tmrCheckAnswer.running());
  clickSlot(w->iPattern[2]);
  EXPECT_FALSE(w->bReadyToAcceptAnswer);
  be().sounds.clear();
  toJudgement();
  // The failed turn plays the game-over sound, shows the GameOver3 picture at x 19 and starts the
  // 15 ms banner timer. It puts up the failure caption and leaves the pattern length at 1.
  EXPECT_EQ(heard(), std::vector<Heard>{play(sGameOver(), now())});
  EXPECT_EQ(w->Canvas6.Left.get(), 19);
  EXPECT_EQ(w->Canvas6.Backdrop.get(), GameOver3());
  EXPECT_FALSE(w->tmrRespond.running());
  EXPECT_TRUE(w->bReadyDisplayGameOver);
  EXPECT_TRUE(w->tmrGameOver.running());
  EXPECT_EQ(w->tmrGameOver.Period.get(), 15);
  EXPECT_EQ(w->stCaption.Left.get(), 16);
  EXPECT_EQ(w->stCaption.Top.get(), 390);
  EXPECT_TRUE(w->stCaption.Visible);
  EXPECT_EQ(w->stCaption.Text.get(), "You didn't match the pattern!");
  EXPECT_FALSE(w->pbShowMe.Enabled || w->pbShowMe.Visible);
  EXPECT_FALSE(w->tmrFlashPattern.running());
  EXPECT_EQ(mGlobals::iStringLength, 1);
  // The game is over: clicks stay refused.
  clickSlot(1);
  EXPECT_EQ(w->iClicks, 3);
}

// Round 1 needs two matched turns. The first raises the pattern length to 2 and starts only the
// pattern flash. The second ends the round: round 2, length back to 1, and both the round and the
// pattern flash running.
TEST_F(Judging, RoundOneNeedsTwoMatchedTurnsThenBothFlashesRun) {
  startGame("ColoredPattern");
  playPerfectTurn();
  EXPECT_EQ(mGlobals::iRoundNumber, 1);
  EXPECT_EQ(w->efStringLength.Text.get(), "Pattern Length: 2");
  EXPECT_EQ(mGlobals::iStringLength, 2);
  EXPECT_TRUE(w->tmrFlashPattern.running());
  EXPECT_FALSE(w->tmrFlashRound.running());
  EXPECT_EQ(w->stCaption.Left.get(), 19);
  EXPECT_EQ(w->stCaption.Text.get(), "");
  EXPECT_FALSE(w->Canvas6.Visible);
  EXPECT_EQ(w->Canvas6.Left.get(), 1000);
  EXPECT_EQ(w->pbShowMe.Left.get(), 515);

  toPrompt();
  answerRight();
  const std::int64_t tj = now();
  EXPECT_EQ(mGlobals::iRoundNumber, 2);
  EXPECT_EQ(w->efStringLength.Text.get(), "Pattern Length: 1");
  EXPECT_EQ(w->stCaption.Left.get(), 14);
  EXPECT_TRUE(w->tmrFlashRound.running());
  EXPECT_TRUE(w->tmrFlashPattern.running());
  EXPECT_TRUE(w->pbShowMe.Enabled && w->pbShowMe.Visible);

  // Both flashes tick by tick.
  struct Tick {
    fw::Color round, pattern;
    bool newRoundSound, pointsSound, roundRunning, patternRunning;
  };
  const Tick ticks[] = {
      {kGreen, kGreen, true, true, true, true},     {kBlack, kBlack, false, false, true, true},
      {kGreen, kBlack, true, false, true, false},   {kBlack, kBlack, false, false, true, false},
      {kGreen, kBlack, true, false, true, false},   {kBlack, kBlack, false, false, false, false},
  };
  for (std::size_t k = 0; k < std::size(ticks); ++k) {
    SCOPED_TRACE("tick " + std::to_string(k + 1));
    be().sounds.clear();
    be().advance(100);
    const Tick& e = ticks[k];
    EXPECT_EQ(w->efRoundNumber.TextColor.get(), e.round);
    EXPECT_EQ(w->efStringLength.TextColor.get(), e.pattern);
    std::vector<Heard> sounds;
    const std::int64_t t = tj + 100 * std::int64_t(k + 1);
    if (e.newRoundSound) sounds.push_back(play(sNewRound(), t));
    if (e.pointsSound) sounds.push_back(play(sPoints(), t));
    auto got = heard();
    // Both sounds can play on the same tick in either order, so they are sorted by sound id before
    // comparing. Every sound here is assumed present.
    std::sort(got.begin(), got.end(), [](const Heard& a, const Heard& b) { return a.sound->id < b.sound->id; });
    EXPECT_EQ(got, sounds);
    EXPECT_EQ(w->tmrFlashRound.running(), e.roundRunning);
    EXPECT_EQ(w->tmrFlashPattern.running(), e.patternRunning);
  }
  EXPECT_EQ(w->efRoundNumber.Text.get(), "Round Number: 2");
}

// The score flash shows one colour for one 100 ms tick, then returns to black and stops at 200 ms.
// The colour follows the last score change before the tick: a gain shows green, a loss red.
TEST_F(Judging, ScoreFlashShowsOneColourForOneTick) {
  struct Row {
    int scoreBefore;
    std::vector<bool> clicks;  // right or wrong, made before the next tick
    fw::Color shown;
  };
  const Row rows[] = {
      {0, {true}, kGreen},
      {20, {false}, kRed},
      {20, {true, false}, kRed},
      {20, {false, true}, kGreen},
  };
  for (const Row& r : rows) {
    start(5);
    startGame("ColoredPattern");
    // A turn of four steps, so no row's clicks complete the turn and start the judge.
    w->iStep = 3;
    toPrompt();
    mGlobals::iScore = r.scoreBefore;
    const std::int64_t t0 = now();
    for (std::size_t i = 0; i < r.clicks.size(); ++i)
      clickSlot(r.clicks[i] ? w->iPattern[i] : wrongSlotAt(int(i)));
    EXPECT_EQ(w->efScore.TextColor.get(), kBlack);
    be().advance(100);
    EXPECT_EQ(w->efScore.TextColor.get(), r.shown);
    EXPECT_EQ(w->iScoreFlashCode, 0);
    EXPECT_TRUE(w->tmrFlashScore.running());
    be().advance(100);
    EXPECT_EQ(w->efScore.TextColor.get(), kBlack);
    EXPECT_FALSE(w->tmrFlashScore.running());
    EXPECT_EQ(now(), t0 + 200);
  }
}

// A pattern flash started by hand is green after one tick. Restarting it while green counts from
// zero again from that colour: black, green, black, then it stops. sPoints plays once for each
// green tick, twice in all.
TEST_F(Judging, CountedFlashRestartedWhileGreenCountsAgainFromItsColour) {
  startGame("ColoredPattern");
  be().sounds.clear();
  w->iPatternFlashCount = 0;
  w->tmrFlashPattern.Mode = 2;
  be().advance(100);
  EXPECT_EQ(w->efStringLength.TextColor.get(), kGreen);
  // A matched turn restarts it while green: it counts from 0 again, starting
  // from the colour it shows, and still stops at its limit.
  ASSERT_TRUE(h->runtime.dispatch([this] {
    w->iPatternFlashCount = 0;
    w->tmrFlashPattern.Mode = 2;
  }));
  const fw::Color colours[] = {kBlack, kGreen, kBlack};
  for (int tick = 0; tick < 3; ++tick) {
    be().advance(100);
    EXPECT_EQ(w->efStringLength.TextColor.get(), colours[tick]) << tick;
    EXPECT_EQ(w->tmrFlashPattern.running(), tick < 2) << tick;
  }
  EXPECT_EQ(be().plays(sPoints().data()), 2);
}

// ---------------------------------------------------------------- game over

using GameOver = GameTest;

// Each 15 ms tick moves the banner down 8 pixels from -100, reaching 708 after 101 ticks. Tick 102
// hides it, parks it at 650, turns the listen buttons back on and offers New Game as the default
// button.
TEST_F(GameOver, BannerSlidesDownInOneHundredAndTwoTicks) {
  startGame("ColoredPattern");
  toPrompt();
  clickSlot(wrongSlotAt(0));
  toJudgement();
  const std::int64_t tj = now();
  for (int tick = 1; tick <= 101; ++tick) {
    be().advance(15);
    ASSERT_EQ(w->cvGameOver.Top.get(), -100 + 8 * tick) << tick;
    ASSERT_EQ(w->cvGameOver.Left.get(), 312);
    ASSERT_TRUE(w->cvGameOver.Visible);
    ASSERT_FALSE(w->pbNewGame.Visible);
    if (tick == 50)
      for (int n = 1; n <= 4; ++n) static_cast<fw::BevelButton*>(w->control("BevelButton" + std::to_string(n)))->Enabled = false;
  }
  EXPECT_FALSE(w->bReadyDisplayGameOver);
  EXPECT_EQ(w->cvGameOver.Top.get(), 708);
  be().advance(15);
  EXPECT_EQ(now(), tj + 102 * 15);
  EXPECT_FALSE(w->cvGameOver.Visible);
  EXPECT_EQ(w->cvGameOver.Top.get(), 650);
  EXPECT_EQ(w->cvGameOver.Left.get(), 312);
  EXPECT_TRUE(w->BevelButton1.Enabled && w->BevelButton2.Enabled && w->BevelButton3.Enabled && w->BevelButton4.Enabled);
  EXPECT_TRUE(w->pbNewGame.Visible && w->pbNewGame.Default && w->pbNewGame.Enabled);
  EXPECT_FALSE(w->tmrGameOver.running());

  // The New Game button, here through its Return key, starts a game.
  ASSERT_TRUE(be().pressReturn(*w));
  EXPECT_EQ(mGlobals::iRoundNumber, 1);
  EXPECT_FALSE(w->pbNewGame.Visible || w->pbNewGame.Enabled || w->pbNewGame.Default);
  EXPECT_TRUE(w->pbShowMe.Visible);
  be().advance(2000);
  EXPECT_EQ(w->cvGameOver.Top.get(), 650) << "the parked banner stays put";
}

// After a failure, a new game started mid-slide does not stop the banner. New Game is offered at
// the end only if pbShowMe has been pressed in the new game, which disables it. The listen buttons
// are re-enabled either way.
TEST_F(GameOver, NewGameIsOfferedAtTheEndOnlyWhileShowMeIsDisabled) {
  for (bool pressShowMeInNewGame : {false, true}) {
    SCOPED_TRACE(pressShowMeInNewGame ? "new game presenting" : "new game waiting");
    start(3);
    startGame("ColoredPattern");
    toPrompt();
    clickSlot(wrongSlotAt(0));
    toJudgement();
    be().advance(15 * 20);
    newGame();  // does not stop the slide
    EXPECT_TRUE(w->tmrGameOver.running());
    if (pressShowMeInNewGame) pressShowMe();
    ASSERT_TRUE(be().advanceUntil([this] { return !w->tmrGameOver.running(); }, 5000));
    EXPECT_FALSE(w->cvGameOver.Visible);
    EXPECT_EQ(w->pbNewGame.Visible.get(), pressShowMeInNewGame);
    EXPECT_EQ(w->pbNewGame.Enabled.get(), pressShowMeInNewGame);
    EXPECT_EQ(w->pbNewGame.Default.get(), pressShowMeInNewGame);
    EXPECT_TRUE(w->BevelButton1.Enabled);
  }
}

// After five ticks the first banner is at -60. A second failure starts the slide over from the
// top: its first tick puts the banner at -100 + 8 = -92.
TEST_F(GameOver, FailureDuringASlideRestartsTheBanner) {
  startGame("ColoredPattern");
  toPrompt();
  clickSlot(wrongSlotAt(0));
  toJudgement();
  be().advance(15 * 5);
  newGame();
  toPrompt();
  clickSlot(wrongSlotAt(0));
  toJudgement();
  ASSERT_TRUE(w->tmrGameOver.running()) << "the first slide should still run";
  EXPECT_GT(w->cvGameOver.Top.get(), -92);
  EXPECT_TRUE(w->bReadyDisplayGameOver);
  ASSERT_TRUE(be().advanceUntil([this] { return !w->bReadyDisplayGameOver; }, 100));
  EXPECT_EQ(w->cvGameOver.Top.get(), -92);
  EXPECT_TRUE(w->cvGameOver.Visible);
}

// ---------------------------------------------------------------- whole games

class WholeGame : public GameTest, public ::testing::WithParamInterface<const char*> {};

// Round r has 2r turns, and turn k has k steps, each right click worth 10. So a perfect round 1
// scores 10 + 20, and the goal after round r is 2(r + 1). Round 4 then ends on a wrong first
// click.
TEST_P(WholeGame, PerfectRoundsOneToThreeThenAFailedTurn) {
  startGame(GetParam());
  int score = 0;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int turn = 1; turn <= 2 * round; ++turn) {
      EXPECT_EQ(mGlobals::iRoundNumber, round);
      EXPECT_EQ(mGlobals::iStringLength, turn);
      playPerfectTurn();
      // Later turns depend on the earlier ones matching, so a fatal failure stops the game here.
      if (HasFatalFailure()) return;
      score += 10 * turn;
      EXPECT_EQ(mGlobals::iScore, score);
      EXPECT_EQ(w->efScore.Text.get(), "Score: " + std::to_string(score));
    }
    EXPECT_EQ(mGlobals::iRoundNumber, round + 1);
    EXPECT_EQ(mGlobals::iGoal, 2 * (round + 1));
  }
  // Round 4, first turn: a wrong click ends the game.
  toPrompt();
  clickSlot(wrongSlotAt(0));
  toJudgement();
  EXPECT_TRUE(w->tmrGameOver.running());
  ASSERT_TRUE(be().advanceUntil([this] { return !w->tmrGameOver.running(); }, 5000));
  EXPECT_TRUE(w->pbNewGame.Visible && w->pbNewGame.Enabled && w->pbNewGame.Default);
  // The failed turn had only the one wrong click, so the score loses exactly 10.
  EXPECT_EQ(mGlobals::iScore, score - 10) << "the wrong click costs 10";
  ASSERT_TRUE(be().click(*w, "pbNewGame"));
  EXPECT_EQ(mGlobals::iRoundNumber, 1);
  EXPECT_EQ(mGlobals::iScore, 0);
  playPerfectTurn();
}

// The same whole game is played in each presentation mode.
INSTANTIATE_TEST_SUITE_P(Modes, WholeGame, ::testing::Values("VoicePattern", "ColoredPattern"));

// ---------------------------------------------------------------- settings read at each use

using LiveSettings = GameTest;

// The mode is read on every tick. After one step is shown in colour, later ticks whiten the
// frames, play no tone and collect only the later steps' words. Speech comes on the 400 ms pace
// set at the press, and the wait is 3000 ms for the three steps.
TEST_F(LiveSettings, ModeSwitchedMidPresentationAppliesFromTheNextTick) {
  // Colour to voice after the first step.
  startGame("ColoredPattern");
  w->iStep = 2;
  pressShowMe();
  be().advance(400);
  const int p0 = w->iPattern[0], p1 = w->iPattern[1], p2 = w->iPattern[2];
  EXPECT_EQ(frame(p0).FillColor.get(), kGreen);
  mGlobals::sGameMode = "VoicePattern";
  be().sounds.clear();
  be().advance(400);
  EXPECT_EQ(frames(), std::vector<fw::Color>(4, kWhite));
  EXPECT_TRUE(be().sounds.empty());
  EXPECT_EQ(w->sPattern, w->slot(p1).word.Text.get() + ", ");
  be().advance(400);
  be().advance(400);  // the speaking tick, at the pace set at the press
  ASSERT_EQ(be().spoken.size(), 1u);
  EXPECT_EQ(be().spoken[0].text, w->slot(p1).word.Text.get() + ", " + w->slot(p2).word.Text.get() + ", ");
  EXPECT_EQ(w->tmrPlayGame.Period.get(), 3000);
  be().advance(3000);
  EXPECT_TRUE(w->bReadyToAcceptAnswer);
  EXPECT_EQ(w->stCaption.Text.get(), kToldCaption);
  EXPECT_EQ(w->Canvas6.Backdrop.get(), Repeat4());

  // Voice to colour after the first step: no speaking, the prompt says "shown".
  start(8);
  startGame("VoicePattern");
  w->iStep = 2;
  pressShowMe();
  be().advance(1);
  mGlobals::sGameMode = "ColoredPattern";
  be().sounds.clear();
  be().advance(1);
  const int q1 = w->iPattern[1];
  EXPECT_EQ(frame(q1).FillColor.get(), kGreen);
  EXPECT_EQ(heard(), std::vector<Heard>{play(tone(q1), now())});
  EXPECT_EQ(w->Canvas6.Backdrop.get(), Listen()) << "the status picture stays as the press set it";
  be().advance(1);
  be().advance(1);
  EXPECT_TRUE(w->bReadyToAcceptAnswer);
  EXPECT_TRUE(be().spoken.empty());
  EXPECT_EQ(w->stCaption.Text.get(), kShownCaption);
}

// Switching sound off silences the very next tick, and switching it back on restores the tone of
// the third step.
TEST_F(LiveSettings, SoundSwitchedMidPresentationAppliesToTheFollowingTicks) {
  startGame("ColoredPattern");
  w->iStep = 2;
  pressShowMe();
  be().advance(400);
  mGlobals::bSoundOn = false;
  be().sounds.clear();
  be().advance(400);
  EXPECT_TRUE(be().sounds.empty());
  mGlobals::bSoundOn = true;
  be().advance(400);
  EXPECT_EQ(heard(), std::vector<Heard>{play(tone(w->iPattern[2]), now())});
}

// With sound off, every effect over two matched turns, a wrong click and the game over is silent.
// Speech still comes: the one-word voice pattern and the second listen button's title. sounds was
// cleared before the game, so no play is recorded from index 0 on.
TEST_F(LiveSettings, SoundOffSilencesEveryEffectButNotSpeech) {
  finishOpening();
  mGlobals::bSoundOn = false;
  be().sounds.clear();
  newGame();
  const std::string firstWord = w->slot(w->iPattern[0]).word.Text.get() + ", ";
  playPerfectTurn();        // voice mode: spoken pattern, click tones, pattern flash
  ASSERT_TRUE(be().click(*w, "BevelButton2"));
  be().advance(1000);
  mGlobals::sGameMode = "ColoredPattern";
  playPerfectTurn();        // round flash and colour tones
  be().advance(1000);
  toPrompt();
  mGlobals::iScore = 50;
  clickSlot(wrongSlotAt(0));  // wrong-answer sound and score flash
  // The rest of the turn is clicked right so that every click is made and the judge runs.
  for (int i = 1; i < w->iStep; ++i) clickSlot(w->iPattern[std::size_t(i)]);
  toJudgement();              // game-over sound
  be().advance(3000);
  EXPECT_EQ(playsSince(0), 0);
  EXPECT_EQ(mGlobals::iRoundNumber, 2);
  EXPECT_TRUE(w->pbNewGame.Enabled);
  ASSERT_EQ(be().spoken.size(), 2u);
  EXPECT_EQ(be().spoken[0].text, firstWord);
  EXPECT_EQ(be().spoken[1].text, w->sCard2Title);
}

// With no application resources, each sound and picture is null. A whole game still runs in both
// modes, records no sound event and raises no exception.
TEST_F(LiveSettings, MissingSoundsAndPicturesPlayAsSilenceAndShowNothing) {
  TempDir bare;
  testing_support::BundleOptions options;
  options.appResources = false;
  const Bundle noResources = testing_support::makeBundle(bare.path(), options);
  for (const char* mode : {"VoicePattern", "ColoredPattern"}) {
    SCOPED_TRACE(mode);
    start(9, noResources);
    ASSERT_EQ(sPoints().data(), nullptr);
    startGame(mode);
    EXPECT_EQ(w->Canvas6.Backdrop.get(), nullptr);
    playPerfectTurn();
    playPerfectTurn();  // the round flash plays its nil sound too
    EXPECT_EQ(mGlobals::iRoundNumber, 2);
    toPrompt();
    clickSlot(wrongSlotAt(0));
    toJudgement();
    ASSERT_TRUE(be().advanceUntil([this] { return !w->tmrGameOver.running(); }, 5000));
    EXPECT_TRUE(w->pbNewGame.Enabled);
    EXPECT_TRUE(be().sounds.empty());
    EXPECT_TRUE(be().exceptions.empty());
  }
}

}  // namespace
}  // namespace gametest
