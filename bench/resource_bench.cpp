// Cost of loading the game's picture resources: a file shaped like the real
// one (117 pictures of ~20 KB plus a text resource).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ResourceFile.h"
#include "ResourceFixtures.h"
#include "ResourceLayout.h"
#include "ResourceWriter.h"

namespace {

constexpr std::int16_t kFirstPicture = 128;
constexpr int kPictures = 117;
constexpr std::size_t kPictureSize = 20 * 1024;

std::vector<tools::ResourceEntry> pictureEntries() { return testing_support::cardFileEntries(kPictureSize); }

// The fixture file on disk, written once and removed at exit.
struct Fixture {
  std::vector<std::uint8_t> bytes = tools::writeResourceFile(pictureEntries());
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("resource_bench_" + std::to_string(::getpid()) + ".rsrc");
  Fixture() { tools::writeResourceFileTo(path, pictureEntries()); }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};
const Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_OpenFile(benchmark::State& state) {
  const auto& path = fixture().path;
  for (auto _ : state) {
    auto file = fw::ResourceFile::open(path);
    if (!file) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(file);
  }
  // No bytes/second here: open() reads only the header and the map, so such
  // a figure would mean nothing.
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMicrosecond);

void BM_ParseInMemory(benchmark::State& state) {
  const auto& bytes = fixture().bytes;
  for (auto _ : state) {
    // parse() takes its buffer by value; the copy is timed separately below so
    // it can be subtracted.
    state.PauseTiming();
    std::vector<std::uint8_t> copy = bytes;
    state.ResumeTiming();
    auto file = fw::ResourceFile::parse(std::move(copy));
    if (!file) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(file);
    state.PauseTiming();
    file.reset();  // freeing the 2.4 MB buffer is not part of parsing
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParseInMemory)->Unit(benchmark::kMicrosecond);

// A 65 KB file whose 4,094 types all point at one shared list of 2,729
// references: refused, and the time to find that out.
void BM_OpenSharedReferenceLists(benchmark::State& state) {
  const auto bytes = testing_support::sharedReferenceListFile(4094, 2729);
  const auto path = std::filesystem::temp_directory_path() /
                    ("resource_bench_shared_" + std::to_string(::getpid()) + ".rsrc");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  for (auto _ : state) {
    auto file = fw::ResourceFile::open(path);
    if (file) state.SkipWithError("the file was accepted");
    benchmark::DoNotOptimize(file);
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_OpenSharedReferenceLists)->Unit(benchmark::kMicrosecond);

// A file of the largest size open() takes whose map, as its header declares
// it, fills all of it: 64 MB, sparse on disk. Its map's offsets reach only the
// first 128 KB, and what lies past them is never needed. peak_rss_MB is the
// process's peak resident size so far; run this benchmark alone
// (--benchmark_filter=BM_OpenAllMapFile) for it to be this file's.
void BM_OpenAllMapFile(benchmark::State& state) {
  using fw::rsrc::kHeaderSize;
  auto bytes = testing_support::farNameFile();
  const std::uint32_t mapOffset = kHeaderSize + 4;
  const std::uint32_t mapLength = std::uint32_t(fw::ResourceFile::kMaxFileSize) - mapOffset;
  for (int i = 0; i < 4; ++i) bytes[12 + i] = std::uint8_t(mapLength >> (24 - 8 * i));
  const auto path = std::filesystem::temp_directory_path() /
                    ("resource_bench_allmap_" + std::to_string(::getpid()) + ".rsrc");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::filesystem::resize_file(path, fw::ResourceFile::kMaxFileSize);
  for (auto _ : state) {
    auto file = fw::ResourceFile::open(path);
    if (!file || file->count() != 1) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(file);
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_OpenAllMapFile)->Unit(benchmark::kMicrosecond);

void BM_OpenAndReadOnePicture(benchmark::State& state) {
  const auto& path = fixture().path;
  for (auto _ : state) {
    auto file = fw::ResourceFile::open(path);
    if (!file) {
      state.SkipWithError("open failed");
      break;
    }
    const auto data = file->read(fw::rsrc::kTypePicture, kFirstPicture + 60);
    if (!data) {
      state.SkipWithError("picture missing");
      break;
    }
    benchmark::DoNotOptimize(data->data());
  }
}
BENCHMARK(BM_OpenAndReadOnePicture)->Unit(benchmark::kMicrosecond);

void BM_ReadAll(benchmark::State& state) {
  auto file = fw::ResourceFile::parse(fixture().bytes);
  for (auto _ : state) {
    for (int i = 0; i < kPictures; ++i) {
      benchmark::DoNotOptimize(file->read(fw::rsrc::kTypePicture, std::int16_t(kFirstPicture + i)));
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_ReadAll);

}  // namespace

BENCHMARK_MAIN();
