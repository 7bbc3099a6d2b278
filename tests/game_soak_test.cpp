// Soak: thousands of short games with random clicks, setting switches, presses
// and new games at random moments, in virtual time. Nothing may escape a
// handler and the game's counters must stay within their bounds.
#include <random>

#include "game_fixture.h"

namespace gametest {
namespace {

using Soak = GameTest;

TEST_F(Soak, TenThousandRandomGamesKeepEveryInvariant) {
  finishOpening();
  std::mt19937_64 rng(20240611);
  auto pick = [&rng](int n) { return int(rng() % std::uint64_t(n)); };
  const int kGames = 10000;
  long clicks = 0, rounds = 0, newGames = 0;
  int lastRound = mGlobals::iRoundNumber;

  auto checkCounters = [this](const char* when) {
    ASSERT_GE(mGlobals::iScore, 0) << when;
    ASSERT_GE(w->iStep, 0) << when;
    ASSERT_LE(w->iStep, 1000) << when;
    ASSERT_LE(w->iClicks, 1000) << when;
    ASSERT_TRUE(be().exceptions.empty()) << be().exceptions.front();
  };

  for (int game = 0; game < kGames; ++game) {
    // Every game starts with a new game, from the menu or from the button.
    if (w->pbNewGame.Visible && w->pbNewGame.Enabled && pick(2) == 0)
      be().click(*w, "pbNewGame");
    else
      newGame();
    ++newGames;
    ASSERT_EQ(mGlobals::iRoundNumber, 1);
    expectPatternValid(*w);
    if (HasFatalFailure()) return;
    lastRound = 1;

    const int events = 5 + pick(40);
    for (int e = 0; e < events; ++e) {
      switch (pick(10)) {
        case 0: case 1: case 2: case 3:
          clickSlot(1 + pick(4));
          ++clicks;
          break;
        case 4:
          // Sometimes a right click, so that turns and rounds get completed.
          if (w->bReadyToAcceptAnswer && w->iClicks < w->iStep) clickSlot(w->iPattern[std::size_t(w->iClicks)]);
          break;
        case 5:
          be().click(*w, "pbShowMe");
          break;
        case 6:
          mGlobals::sGameMode = pick(2) ? "VoicePattern" : "ColoredPattern";
          break;
        case 7:
          mGlobals::bSoundOn = pick(2) == 0;
          break;
        case 8:
          if (pick(4) == 0) {
            newGame();
            ++newGames;
            expectPatternValid(*w);
          } else {
            be().click(*w, "BevelButton" + std::to_string(1 + pick(4)));
          }
          break;
        default:
          break;
      }
      // Random moments: from nothing up to a few presentation ticks.
      be().advance(pick(3) == 0 ? pick(5) : pick(1500));
      checkCounters("after an event");
      if (HasFatalFailure()) return;
      if (mGlobals::iRoundNumber != lastRound) {
        if (mGlobals::iRoundNumber != 1) ++rounds;  // a new round (1 means a new game)
        lastRound = mGlobals::iRoundNumber;
        expectPatternValid(*w);
        if (HasFatalFailure()) return;
      }
    }
  }
  // Let everything run out, then the state must be at rest.
  be().advance(60'000);
  checkCounters("at the end");
  EXPECT_GT(clicks, 10000);
  EXPECT_GT(newGames, kGames - 1);
  EXPECT_GT(rounds, 0) << "no game ever reached round 2";
  EXPECT_EQ(h->runtime.openResourceForks(), 0);
  EXPECT_TRUE(be().messages.empty());
}

}  // namespace
}  // namespace gametest
