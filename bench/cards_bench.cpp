// Cost of dealing cards: one picture read (path walk, open, map parse,
// picture copy, close) and one deal of four distinct cards (draw, picture,
// word), as the game does at every new game and round. Run against the built
// bundle when there is one, and always against a fixture bundle whose card
// pictures are about as large as real ones (~20 KB).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Harness.h"
#include "ResourceLayout.h"
#include "ResourceWriter.h"
#include "mGlobals.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// One runtime for the whole run: the framework allows only one at a time.
Harness* g_harness = nullptr;

void useFolder(const fs::path& folder) {
  g_harness->runtime.setApplicationFolder(folder);
  mGlobals::sPracticeMode = "fourSquarePractice";
}

void openCard(benchmark::State& state, fs::path folder) {
  useFolder(folder);
  std::int32_t n = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    n = n % 117 + 1;
    fw::Picture pic = mGlobals::mOpenCard(n);
    if (!pic) {
      state.SkipWithError("card picture missing");
      break;
    }
    bytes += std::int64_t(pic->bytes.size());
    benchmark::DoNotOptimize(pic);
  }
  state.SetBytesProcessed(bytes);
}

void dealFour(benchmark::State& state, fs::path folder) {
  useFolder(folder);
  for (auto _ : state) {
    std::array<std::int32_t, 4> cards{};
    std::array<fw::Picture, 4> pictures;
    std::array<std::string, 4> words;
    for (int slot = 0; slot < 4; ++slot) {
      std::int32_t card;
      bool again;
      do {  // redraw until the four differ, as the game does
        card = mGlobals::mGetRandCard();
        again = false;
        for (int k = 0; k < slot; ++k) again = again || cards[std::size_t(k)] == card;
      } while (again);
      cards[std::size_t(slot)] = card;
      pictures[std::size_t(slot)] = mGlobals::mOpenCard(card);
      words[std::size_t(slot)] = mGlobals::mGetCardTitle(card);
    }
    if (!pictures[3]) {
      state.SkipWithError("card picture missing");
      break;
    }
    benchmark::DoNotOptimize(pictures);
    benchmark::DoNotOptimize(words);
  }
}

// A bundle like the built one, with solid-colour card pictures stored
// uncompressed at about 20 KB each.
Bundle realisticFixture(const fs::path& folder) {
  Bundle b = makeBundle(folder);
  std::vector<tools::ResourceEntry> entries;
  for (int n = 1; n <= 117; ++n)
    entries.push_back({fw::rsrc::kTypePicture, std::int16_t(n + 127), "", 0, tinyPng(82, 80, std::uint32_t(n) * 977)});
  const std::string marker = kMarker;
  entries.push_back({fw::rsrc::kTypeText, 128, "", 0, {marker.begin(), marker.end()}});
  tools::writeResourceFileTo(b.cardFile, entries);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  Harness harness;
  g_harness = &harness;
  TempDir dir;
  const Bundle fixture = realisticFixture(dir.path());
  benchmark::AddCustomContext("fixture card file bytes", std::to_string(fs::file_size(fixture.cardFile)));
  benchmark::RegisterBenchmark("OpenCard/fixture", openCard, fixture.folder);
  benchmark::RegisterBenchmark("DealFourCards/fixture", dealFour, fixture.folder);

#ifdef MEMGAME_BUNDLE_DIR
  const fs::path built = MEMGAME_BUNDLE_DIR;
  const fs::path builtCards = built / "TAVO QEL Memory Game.app" / "Contents" / "Resources" / "ProgramResources";
  if (fs::exists(builtCards)) {
    benchmark::AddCustomContext("built card file bytes", std::to_string(fs::file_size(builtCards)));
    benchmark::RegisterBenchmark("OpenCard/built", openCard, built);
    benchmark::RegisterBenchmark("DealFourCards/built", dealFour, built);
  }
#endif

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_harness = nullptr;
  return 0;
}
