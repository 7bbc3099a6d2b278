// Test support: a headless framework runtime, temporary folders, and fixture
// application bundles built on the fly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Headless.h"
#include "Runtime.h"

namespace testing_support {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A small valid PNG of the given size (solid colour), for fixture pictures.
std::vector<std::uint8_t> tinyPng(int width, int height, std::uint32_t rgb = 0x336699);
// A mono 16-bit PCM WAV file holding these samples.
std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& samples, int sampleRate);
// A small valid WAV (mono, 16-bit), for fixture sounds.
std::vector<std::uint8_t> tinyWav(int milliseconds = 20);

inline constexpr const char* kMarker = "QELVol1-9392909019032493992939922";

// Lays out an application bundle in a folder:
//   <folder>/TAVO QEL Memory Game.app/Contents/Resources/ProgramResources
// with 117 card pictures (IDs 128..244, card n's picture encodes n in its
// colour) and the marker, plus the application's own resource file with
// every sound, picture and text (text n holds "help text <id>").
struct BundleOptions {
  bool cardFile = true;
  std::string marker = kMarker;
  bool markerResource = true;
  int cardCount = 117;
  bool cardFileIsResourceFile = true;
  bool appResources = true;
};

struct Bundle {
  std::filesystem::path folder;        // holds the bundle
  std::filesystem::path bundle;        // the .app folder
  std::filesystem::path cardFile;      // .../Resources/ProgramResources
  std::filesystem::path appResources;  // the application's own resource file
};

Bundle makeBundle(const std::filesystem::path& folder, const BundleOptions& options = {});

// Puts every global of the program back to its zero value and empties every
// resource cache, so that each test starts as a fresh process would.
void resetProgramState();

// A headless runtime for one test. The random generator is seeded, so a test
// sees the same games every time.
class Harness {
 public:
  explicit Harness(std::uint64_t seed = 12345);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  fw::HeadlessBackend backend;
  fw::Runtime runtime{backend};

  // Points the framework at a bundle.
  void use(const Bundle& bundle);
  // Runs the start-up sequence up to the event loop and the Open events,
  // without the release step, and leaves the program running for the test.
  // Returns false when the application quit during start-up.
  bool startProgram();
};

}  // namespace testing_support
