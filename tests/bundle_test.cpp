// The application bundle that the build made: every resource at its ID and
// of its kind, and the program starts against it.
#include <gtest/gtest.h>

#ifdef MEMGAME_BUNDLE_DIR

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Harness.h"
#include "ResourceFile.h"
#include "ResourceLayout.h"
#include "Resources.h"
#include "mGlobals.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The build sets this; without MEMGAME_BUNDLE_DIR, the whole file compiles to no tests.
const fs::path kBundleFolder = MEMGAME_BUNDLE_DIR;
const fs::path kResources = kBundleFolder / "TAVO QEL Memory Game.app" / "Contents" / "Resources";
// Card pictures live in their own resource file, apart from the application's resource file named
// after the bundle.
const fs::path kCardFile = kResources / "ProgramResources";
const fs::path kAppFile = kResources / "TAVO QEL Memory Game.rsrc";

// A missing or unreadable file gives an empty range, so the result is an empty vector rather than
// an error.
std::vector<std::uint8_t> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns an absent resource into an empty vector, so callers can size-check or compare without
// testing for nothing; the id is narrowed to int16_t for read.
std::vector<std::uint8_t> resource(const fw::ResourceFile& file, std::uint32_t type, int id) {
  auto data = file.read(type, std::int16_t(id));
  if (!data) return {};
  return {data->begin(), data->end()};
}

// Zero-pads to three digits to match the rendered file names: 7 becomes "007", and 117 stays
// "117".
std::string threeDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

class BuiltBundle : public ::testing::Test {
 protected:
  // Skips rather than fails when either file is absent, so a build without the bundle still
  // passes.
  void SetUp() override {
    if (!fs::exists(kCardFile) || !fs::exists(kAppFile)) GTEST_SKIP() << "no built bundle at " << kBundleFolder;
  }
};

}  // namespace

TEST_F(BuiltBundle, CardFileHoldsEveryCardPictureAndTheMarker) {
  auto file = fw::ResourceFile::open(kCardFile);
  ASSERT_TRUE(file) << "not a resource file: " << kCardFile;
  EXPECT_EQ(file->count(), 118u);  // 117 pictures and the marker, nothing else

  for (int n = 1; n <= 117; ++n) {
    SCOPED_TRACE("card " + std::to_string(n));
    // Card n is stored as picture id n + 127, so cards 1 to 117 occupy ids 128 to 244; every card
    // must be a 250×220 PNG.
    const std::vector<std::uint8_t> png = resource(*file, fw::rsrc::kTypePicture, n + 127);
    int w = 0, h = 0;
    ASSERT_TRUE(fw::pngSize(png, w, h));
    EXPECT_EQ(w, 250);
    EXPECT_EQ(h, 220);
#ifdef MEMGAME_ASSETS_BUILD_DIR
    // Card n's picture is the one rendered for card n, not a neighbour's.
    const fs::path rendered = fs::path(MEMGAME_ASSETS_BUILD_DIR) / "cards" / (threeDigits(n) + ".png");
    EXPECT_TRUE(png == readAll(rendered)) << "differs from " << rendered;
#endif
  }
  // The ids just outside that span, 127 and 245, must be empty, which catches a mapping shifted by
  // one either way.
  EXPECT_FALSE(file->read(fw::rsrc::kTypePicture, 127));
  EXPECT_FALSE(file->read(fw::rsrc::kTypePicture, 245));

  // The marker is text id 128, the same number as card 1's picture id but a different resource
  // type; its bytes must equal kMarker exactly.
  const std::vector<std::uint8_t> marker = resource(*file, fw::rsrc::kTypeText, 128);
  EXPECT_EQ(std::string(marker.begin(), marker.end()), kMarker);
}

TEST_F(BuiltBundle, ApplicationFileHoldsSoundsPicturesAndTextsByKindAndId) {
  auto file = fw::ResourceFile::open(kAppFile);
  ASSERT_TRUE(file) << "not a resource file: " << kAppFile;
  EXPECT_EQ(file->count(), 32u);

  for (const auto& c : assets::cache::sounds) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> wav = resource(*file, fw::rsrc::kTypeSound, c.id);
    // 44 bytes is the size of a canonical WAV header, so anything larger carries samples after it.
    ASSERT_GT(wav.size(), 44u);  // a header and some samples
    // Bytes 0–3 must read "RIFF" and bytes 8–11 "WAVE"; bytes 4–7 hold the chunk size and are not
    // checked.
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
#ifdef MEMGAME_ASSETS_BUILD_DIR
    EXPECT_TRUE(wav == readAll(fs::path(MEMGAME_ASSETS_BUILD_DIR) / "sounds" / (std::string(c.name) + ".wav")));
#endif
  }

  const struct {
    const char* name;
    int width, height;
  } pictures[] = {
      {"redBlock", 250, 220},  {"blueBlock", 250, 220},  {"greenBlock", 250, 220},
      {"yellowBlock", 250, 220}, {"Watch3", 227, 66},    {"Listen", 227, 66},
      {"Repeat4", 227, 66},    {"GameOver3", 227, 66},   {"goodjob3", 227, 66},
      {"pLoading", 227, 66},   {"GameOver2", 470, 96},   {"QELMemorySplashSmall", 196, 70},
      {"QELMemorySplash", 580, 204},
  };
  // The expected table must list exactly as many pictures as the cache holds, and each entry must
  // then be found in the cache by name.
  ASSERT_EQ(std::size(pictures), std::size(assets::cache::pictures));
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    int id = 0;
    for (const auto& c : assets::cache::pictures)
      if (std::string(c.name) == p.name) id = c.id;
    // id stays 0 when no cache entry has this name.
    ASSERT_NE(id, 0);
    const std::vector<std::uint8_t> png = resource(*file, fw::rsrc::kTypePicture, id);
    int w = 0, h = 0;
    ASSERT_TRUE(fw::pngSize(png, w, h));
    EXPECT_EQ(w, p.width);
    EXPECT_EQ(h, p.height);
#ifdef MEMGAME_ASSETS_BUILD_DIR
    EXPECT_TRUE(png == readAll(fs::path(MEMGAME_ASSETS_BUILD_DIR) / "pictures" / (std::string(p.name) + ".png")));
#endif
  }

  for (const auto& c : assets::cache::texts) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> text = resource(*file, fw::rsrc::kTypeText, c.id);
    // Each help text must be present and non-empty, and, when the source folder is known,
    // byte-for-byte equal to its .txt source.
    EXPECT_FALSE(text.empty());
#ifdef MEMGAME_ASSETS_SOURCE_DIR
    EXPECT_TRUE(text == readAll(fs::path(MEMGAME_ASSETS_SOURCE_DIR) / "help" / (std::string(c.name) + ".txt")));
#endif
  }
}

namespace {

// The help pane wraps its text itself; a line break of the source inside a
// paragraph shows as a ragged line with a few orphaned words. A line may end
// only where a sentence ends or introduces what follows, or where the next
// line begins a list entry or a heading.
bool endsASentence(std::string_view line) {
  // Trailing spaces, tabs, closing brackets and quotes are stripped first, so "(see Help.)" still
  // counts as ended. Example: "Press Start:" ends a sentence, and "and then" does not.
  while (!line.empty() && std::string_view(" \t)\"'").find(line.back()) != std::string_view::npos)
    line.remove_suffix(1);
  return !line.empty() && std::string_view(".!?:").find(line.back()) != std::string_view::npos;
}

// Examples: "- item" and "3. Click" begin entries, and "SYSTEM REQUIREMENTS" is a heading; "Game
// Rules" is not, because it has lowercase letters.
bool beginsAnEntryOrHeading(std::string_view line) {
  if (line.starts_with("- ")) return true;
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // Digits must be followed by ". ", so a line like "10 cards" is not an entry.
  if (digits > 0 && line.substr(digits).starts_with(". ")) return true;
  // A line with no letters at all, such as "---", is not counted as a heading.
  const bool hasLetter = std::any_of(line.begin(), line.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  const bool hasLower = std::any_of(line.begin(), line.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  return hasLetter && !hasLower;
}

// Splits on LF and drops every CR, so CRLF texts split the same way. The list starts with one
// empty line, so empty input gives one empty line, and a trailing newline gives a final empty
// line.
std::vector<std::string> linesOf(const std::vector<std::uint8_t>& text) {
  std::vector<std::string> lines(1);
  for (std::uint8_t byte : text) {
    if (byte == '\n')
      lines.emplace_back();
    else if (byte != '\r')
      lines.back() += char(byte);
  }
  return lines;
}

}  // namespace

TEST_F(BuiltBundle, HelpTextsLeaveLineWrappingToThePane) {
  auto file = fw::ResourceFile::open(kAppFile);
  ASSERT_TRUE(file) << "not a resource file: " << kAppFile;
  for (const auto& c : assets::cache::texts) {
    const std::vector<std::string> lines = linesOf(resource(*file, fw::rsrc::kTypeText, c.id));
    // At least two lines means each text has at least one line break to judge.
    ASSERT_GT(lines.size(), 1u) << c.name;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::string& next = lines[i + 1];
      // A blank line separates paragraphs, so a break next to one is always allowed.
      if (line.empty() || next.empty()) continue;
      // Reports the text name, the 1-based line and both lines, so the offending break can be
      // found in the source.
      EXPECT_TRUE(endsASentence(line) || beginsAnEntryOrHeading(next))
          << c.name << " line " << i + 1 << " breaks a paragraph:\n  " << line << "\n  " << next;
    }
  }
}

TEST_F(BuiltBundle, CreditsAndLicencesTravelWithTheProgram) {
  EXPECT_TRUE(fs::is_regular_file(kResources / "CREDITS.md"));
  EXPECT_TRUE(fs::is_directory(kResources / "licences"));
  EXPECT_FALSE(fs::is_empty(kResources / "licences"));
  EXPECT_TRUE(fs::is_regular_file(kResources / "LICENSE"));
  EXPECT_TRUE(fs::is_regular_file(kResources / "THIRD-PARTY.md"));
#ifdef MEMGAME_ASSETS_SOURCE_DIR
  // Each copy is its source, byte for byte: the card credits, every licence
  // text of the card pictures, and the game's own licence and the notice on
  // the linked libraries from the top of the source tree.
  const fs::path cards = fs::path(MEMGAME_ASSETS_SOURCE_DIR) / "cards";
  // The source tree's top is the parent of the assets source folder; LICENSE and THIRD-PARTY.md
  // are copied from there.
  std::vector<std::pair<fs::path, fs::path>> copies = {
      {cards / "CREDITS.md", kResources / "CREDITS.md"},
      {fs::path(MEMGAME_ASSETS_SOURCE_DIR).parent_path() / "LICENSE", kResources / "LICENSE"},
      {fs::path(MEMGAME_ASSETS_SOURCE_DIR).parent_path() / "THIRD-PARTY.md", kResources / "THIRD-PARTY.md"}};
  // Every file in the source licences folder must have a same-named copy in the bundle.
  for (const auto& entry : fs::directory_iterator(cards / "licences"))
    copies.emplace_back(entry.path(), kResources / "licences" / entry.path().filename());
  for (const auto& [source, copy] : copies) {
    const std::vector<std::uint8_t> original = readAll(source);
    // An empty source would let an empty or unreadable copy pass the comparison, so the source
    // itself must have bytes.
    EXPECT_FALSE(original.empty()) << source;
    EXPECT_TRUE(readAll(copy) == original) << copy << " differs from " << source;
  }
#endif
}

TEST_F(BuiltBundle, ProgramStartsAndDealsFromIt) {
  Harness h;
  // Points the harness at the built bundle's folder and application resource file, the way main
  // does when it finds a bundle.
  h.runtime.setApplicationFolder(kBundleFolder);
  h.runtime.setApplicationResources(kAppFile);
  ASSERT_TRUE(h.startProgram());
  // Start-up must leave no recorded messages or exceptions in the backend.
  EXPECT_TRUE(h.backend.messages.empty());
  EXPECT_TRUE(h.backend.exceptions.empty());

  // Card 39 opens as picture id 166, the same n + 127 mapping that the card-file test checks.
  fw::Picture card = mGlobals::mOpenCard(39);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->id, 166);
  EXPECT_EQ(card->width, 250);
  EXPECT_EQ(card->height, 220);
  EXPECT_TRUE(assets::Block1());
  EXPECT_TRUE(assets::QELMemorySplash());
  EXPECT_FALSE(assets::ReadMeFirstMac0().empty());
  // Loading pictures and help text must raise no messages either, and the program must not have
  // begun quitting.
  EXPECT_TRUE(h.backend.messages.empty());
  EXPECT_FALSE(h.runtime.quitting());
}

#endif  // MEMGAME_BUNDLE_DIR
