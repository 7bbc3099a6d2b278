/*
 * Builds the on-disk fixtures and the per-test runtime that the tests run against. TempDir gives
 * each test a private folder, tinyPng and tinyWav encode minimal valid images and sounds by hand,
 * and makeBundle writes those into the bundle layout as resource files through
 * tools::writeResourceFileTo. Harness ties it together: its constructor and destructor both call
 * resetProgramState, so program globals and caches never carry over from one test to the next. use
 * points the runtime at a bundle, and startProgram then runs the program's start-up against it;
 * BundleTest and its subclasses call them in that order.
 */
#include "Harness.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include "App.h"
#include "MenuBar1.h"
#include "ResourceLayout.h"
#include "ResourceWriter.h"
#include "Resources.h"
#include "mGlobals.h"

namespace testing_support {

namespace fs = std::filesystem;

// The name joins a random_device value with a process-wide counter. The counter keeps two folders
// made in one process apart, and the random part keeps test processes running at the same time
// apart.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device device;
  path_ = fs::temp_directory_path() /
          ("memgame-test-" + std::to_string(device()) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

// Uses the error_code overload, so a failed removal is ignored instead of throwing out of a
// destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {
// Appends v big-endian, as PNG lengths, dimensions and CRCs require: 0x00000040 becomes 00 00 00
// 40.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// Bitwise reflected CRC-32 as PNG chunks use it, with no lookup table. The mask 0u - (crc & 1u) is
// all ones when the low bit is set and zero otherwise, so the polynomial is XORed in without a
// branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Adler-32 of the uncompressed bytes, which a zlib stream must end with, big-endian.
std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// One PNG chunk: the length counts the body only, while the CRC covers type and body together,
// which is why they are joined in typed first.
void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body) {
  put32(png, std::uint32_t(body.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  put32(png, crc32(typed.data(), typed.size()));
}

// Throws when the open or the write failed, so a fixture that cannot be written stops the test
// instead of leaving a missing file behind.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
}  // namespace

// Each row is a filter byte of 0 followed by width identical RGB triples; for example, 5x4 gives 4
// × (1 + 15) = 64 raw bytes, sent as one final stored block with LEN 64. The do-while writes at
// least one block even when width or height is 0, and larger images split into 65535-byte blocks.
std::vector<std::uint8_t> tinyPng(int width, int height, std::uint32_t rgb) {
  // Uncompressed (stored) deflate blocks keep this short and dependency-free.
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      raw.push_back(std::uint8_t(rgb >> 16));
      raw.push_back(std::uint8_t(rgb >> 8));
      raw.push_back(std::uint8_t(rgb));
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    // A stored block starts with one byte, 1 for the final block and 0 when more follow; LEN and
    // its ones' complement NLEN come next, little-endian, unlike the rest of the PNG.
    z.push_back(last ? 1 : 0);
    z.push_back(std::uint8_t(n));
    z.push_back(std::uint8_t(n >> 8));
    z.push_back(std::uint8_t(~n));
    z.push_back(std::uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    at += n;
  } while (at < raw.size());
  put32(z, adler32(raw));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, std::uint32_t(width));
  put32(ihdr, std::uint32_t(height));
  // Bit depth 8 and colour type 2 (RGB), then the default compression and filter methods and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

// The data size is two bytes per sample, and each sample is written low byte first, as WAV stores
// it.
std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& samples, int sampleRate) {
  const auto dataBytes = std::uint32_t(samples.size() * 2);
  std::vector<std::uint8_t> wav = fw::wavHeader(dataBytes, sampleRate, 1);
  wav.reserve(fw::kWavHeaderBytes + dataBytes);
  for (std::int16_t s : samples) {
    wav.push_back(std::uint8_t(std::uint16_t(s)));
    wav.push_back(std::uint8_t(std::uint16_t(s) >> 8));
  }
  return wav;
}

// At 22050 Hz, 20 ms gives 22050 × 20 / 1000 = 441 samples of a sawtooth that repeats every 50
// samples, running from -10000 to 9600. Multiplying before dividing keeps short durations from
// truncating to zero.
std::vector<std::uint8_t> tinyWav(int milliseconds) {
  const int rate = 22050;
  std::vector<std::int16_t> samples(std::size_t(rate * milliseconds / 1000));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(int(i % 50) * 400 - 10000);
  return makeWav(samples, rate);
}

// Card n becomes picture ID n + 127, so the default 117 cards fill 128..244, and its PNG colour
// value is n itself. The app file takes each cache entry's own ID and name, and text id holds
// "help text <id>", which the help tests compare against.
Bundle makeBundle(const fs::path& folder, const BundleOptions& options) {
  Bundle b;
  b.folder = folder;
  b.bundle = folder / "TAVO QEL Memory Game.app";
  const fs::path resources = b.bundle / "Contents" / "Resources";
  fs::create_directories(resources);
  fs::create_directories(b.bundle / "Contents" / "Linux");
  b.cardFile = resources / "ProgramResources";
  b.appResources = resources / "TAVO QEL Memory Game.rsrc";

  if (options.cardFile) {
    if (options.cardFileIsResourceFile) {
      std::vector<tools::ResourceEntry> entries;
      for (int n = 1; n <= options.cardCount; ++n)
        entries.push_back({fw::rsrc::kTypePicture, std::int16_t(n + 127), "", 0, tinyPng(5, 4, std::uint32_t(n))});
      if (options.markerResource) entries.push_back({fw::rsrc::kTypeText, 128, "", 0, bytesOf(options.marker)});
      tools::writeResourceFileTo(b.cardFile, entries);
    } else {
      // The file exists but does not parse as a resource file.
      writeFile(b.cardFile, bytesOf("this is not a resource file at all"));
    }
  }

  if (options.appResources) {
    std::vector<tools::ResourceEntry> entries;
    for (const auto& c : assets::cache::sounds)
      entries.push_back({fw::rsrc::kTypeSound, std::int16_t(c.id), c.name, 0, tinyWav()});
    for (const auto& c : assets::cache::pictures)
      entries.push_back({fw::rsrc::kTypePicture, std::int16_t(c.id), c.name, 0, tinyPng(3, 2, std::uint32_t(c.id))});
    for (const auto& c : assets::cache::texts)
      entries.push_back({fw::rsrc::kTypeText, std::int16_t(c.id), c.name, 0, bytesOf("help text " + std::to_string(c.id))});
    tools::writeResourceFileTo(b.appResources, entries);
  }
  return b;
}

// Text caches also get loaded set to false, so a test that primed one, as the empty help-text test
// does, leaves nothing behind for the next test.
void resetProgramState() {
  mGlobals::sGameMode.clear();
  mGlobals::bSoundOn = false;
  mGlobals::bRotateFinished = false;
  mGlobals::sAppFont.clear();
  mGlobals::sTheFont.clear();
  mGlobals::iTheFontSize = 0;
  mGlobals::sPracticeMode.clear();
  mGlobals::iRoundNumber = 0;
  mGlobals::iStringLength = 0;
  mGlobals::iScore = 0;
  mGlobals::iGoal = 0;
  assets::ReleaseCaches();
  for (auto& c : assets::cache::texts) c.loaded = false;
  FileTypes::pText.reset();
}

// Resets before seeding, so the new runtime starts from zero values whatever ran earlier in this
// process.
Harness::Harness(std::uint64_t seed) {
  resetProgramState();
  runtime.seed(seed);
}

// Windows are released before the application instance and menu bar are dropped, and the globals
// are reset last, after any code those releases run.
Harness::~Harness() {
  runtime.releaseWindows();
  app::DropAppInstance();
  app::ReleaseMenuBar1();
  resetProgramState();
}

void Harness::use(const Bundle& bundle) {
  runtime.setApplicationFolder(bundle.folder);
  runtime.setApplicationResources(bundle.appResources);
}

// False means _Main left the runtime quitting; the caller then has no running program to drive.
bool Harness::startProgram() {
  app::_Main(runtime);
  return !runtime.quitting();
}

}  // namespace testing_support
