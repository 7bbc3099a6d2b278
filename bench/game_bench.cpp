// Cost of the game window's own work on the fixture bundle: a new game (four
// card reads and the 1001-entry pattern), one deal of four cards, one card
// picture read, and a whole perfect game of ten rounds in virtual time.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "Harness.h"
#include "mGlobals.h"
#include "wMemoryGame.h"

namespace {

using testing_support::Harness;

// A started program whose opening animation is over, on a fixture bundle.
struct Program {
  testing_support::TempDir dir;
  testing_support::Bundle bundle = testing_support::makeBundle(dir.path());
  std::unique_ptr<Harness> h;
  class game::wMemoryGame* w = nullptr;

  Program() {
    h = std::make_unique<Harness>(2024);
    h->use(bundle);
    if (!h->startProgram()) throw std::runtime_error("the program did not start");
    h->backend.advance(6 * 450);
    w = &game::wMemoryGame();
    mGlobals::bSoundOn = false;
  }
  ~Program() { h.reset(); }
};

void BM_NewGame(benchmark::State& state) {
  Program p;
  for (auto _ : state) {
    p.h->runtime.dispatch([&p] { p.w->QELnewGame(); });
    benchmark::DoNotOptimize(p.w->iPattern.data());
  }
}
BENCHMARK(BM_NewGame);

void BM_DealFourCards(benchmark::State& state) {
  Program p;
  mGlobals::sGameMode = "VoicePattern";
  p.h->runtime.dispatch([&p] { p.w->QELnewGame(); });
  // A deal as the game makes it: four distinct random cards, each picture
  // read from the card file and its word looked up.
  for (auto _ : state) {
    std::int32_t dealt[4] = {};
    for (int n = 0; n < 4; ++n) {
      std::int32_t card;
      bool taken;
      do {
        card = mGlobals::mGetRandCard();
        taken = false;
        for (int before = 0; before < n; ++before) taken = taken || dealt[before] == card;
      } while (taken);
      dealt[n] = card;
      fw::Picture picture = mGlobals::mOpenCard(card);
      std::string word = mGlobals::mGetCardTitle(card);
      benchmark::DoNotOptimize(picture.get());
      benchmark::DoNotOptimize(word.data());
    }
  }
}
BENCHMARK(BM_DealFourCards);

void BM_OpenCard(benchmark::State& state) {
  Program p;
  std::int32_t card = 1;
  for (auto _ : state) {
    fw::Picture picture = mGlobals::mOpenCard(card);
    benchmark::DoNotOptimize(picture.get());
    card = card % 117 + 1;
  }
}
BENCHMARK(BM_OpenCard);

// Perfect play from a new game through the end of round 10 (110 turns), with
// every timer tick run on the virtual clock.
void BM_PerfectGameOfTenRounds(benchmark::State& state) {
  Program p;
  auto& be = p.h->backend;
  auto& w = *p.w;
  std::int64_t turns = 0;
  for (auto _ : state) {
    mGlobals::sGameMode = "ColoredPattern";
    be.chooseMenu("FileNewGame");
    while (mGlobals::iRoundNumber <= 10) {
      be.click(w, "pbShowMe");
      ++turns;
      be.advanceUntil([&w] { return w.bReadyToAcceptAnswer; }, 1'000'000);
      for (int i = 0; i < w.iStep; ++i) be.click(w, "Canvas" + std::to_string(w.iPattern[std::size_t(i)]));
      be.advanceUntil([&w] { return !w.tmrCheckAnswer.running(); }, 1'000'000);
      if (!w.pbShowMe.Enabled) {
        state.SkipWithError("a perfect turn was not matched");
        return;
      }
    }
    be.clearRecords();
  }
  state.counters["turns/game"] = benchmark::Counter(double(turns) / double(state.iterations()));
}
BENCHMARK(BM_PerfectGameOfTenRounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
