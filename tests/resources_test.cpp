// The application's sounds, pictures and help texts: read by kind and ID on
// first use, cached afterwards, and released at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BundleTest.h"
#include "Harness.h"
#include "ResourceFile.h"
#include "ResourceLayout.h"
#include "ResourceWriter.h"
#include "Resources.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// One row per sound accessor: a label printed on failure, the accessor, and the resource ID it
// must read. The cache arrays are indexed in the same order as these tables, so row 0 here
// (Block1) is sound cache slot 0.
struct SoundRow {
  const char* name;
  fw::Sound (*get)();
  int id;
};
struct PictureRow {
  const char* name;
  fw::Picture (*get)();
  int id;
};
struct TextRow {
  const char* name;
  std::string (*get)();
  int id;
};

// Sound IDs run from 168 to 179 with 172 left out; picture and text IDs overlap them, which
// SameIdOfDifferentKindsAreDifferentResources relies on.
const SoundRow kSounds[] = {
    {"Block1", assets::Block1, 168},         {"Block2", assets::Block2, 169},
    {"Block3", assets::Block3, 170},         {"Block4", assets::Block4, 171},
    {"sWrongAnswer", assets::sWrongAnswer, 173}, {"sGameOver", assets::sGameOver, 174},
    {"sNewGame", assets::sNewGame, 175},     {"sNewRound", assets::sNewRound, 176},
    {"sPoints", assets::sPoints, 177},       {"sShowMe", assets::sShowMe, 178},
    {"sRepeat", assets::sRepeat, 179},
};
// Picture IDs run from 168 to 181 with 171 left out; pLoading is the thirteenth row, so its cache
// slot is 12.
const PictureRow kPictures[] = {
    {"QELMemorySplash", assets::QELMemorySplash, 168}, {"QELMemorySplashSmall", assets::QELMemorySplashSmall, 169},
    {"GameOver2", assets::GameOver2, 170},             {"redBlock", assets::redBlock, 172},
    {"blueBlock", assets::blueBlock, 173},             {"greenBlock", assets::greenBlock, 174},
    {"yellowBlock", assets::yellowBlock, 175},         {"Watch3", assets::Watch3, 176},
    {"goodjob3", assets::goodjob3, 177},               {"GameOver3", assets::GameOver3, 178},
    {"Repeat4", assets::Repeat4, 179},                 {"Listen", assets::Listen, 180},
    {"pLoading", assets::pLoading, 181},
};
// Text IDs run from 169 to 176; ReadMeFirstMac0 is the third row and so text cache slot 2.
const TextRow kTexts[] = {
    {"ReadMeFirst6", assets::ReadMeFirst6, 169},       {"ReadMeFirst7", assets::ReadMeFirst7, 170},
    {"ReadMeFirstMac0", assets::ReadMeFirstMac0, 171}, {"ReadMeFirstMac1", assets::ReadMeFirstMac1, 172},
    {"ReadMeFirstMac2", assets::ReadMeFirstMac2, 173}, {"ReadMeFirstMac3", assets::ReadMeFirstMac3, 174},
    {"ReadMeFirstMac4", assets::ReadMeFirstMac4, 175}, {"ReadMeFirstMac8", assets::ReadMeFirstMac8, 176},
};

// Copies the characters of s byte for byte, for use as a resource body.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// An application resource file holding just these entries.
fs::path writeAppResources(const fs::path& path, std::vector<tools::ResourceEntry> entries) {
  // The written file holds only the given entries, so any kind and ID not listed cannot be found
  // in it.
  tools::writeResourceFileTo(path, entries);
  return path;
}

using Accessors = BundleTest;

}  // namespace

// Uses the fixture's bundle: every sound must start with a RIFF header, every picture must be a
// PNG whose size pngSize can read, and each text body is "help text " plus its ID, so
// ReadMeFirstMac8 must read "help text 176".
TEST_F(Accessors, EachReturnsTheResourceWithItsOwnKindAndId) {
  for (const auto& row : kSounds) {
    fw::Sound s = row.get();
    ASSERT_TRUE(s) << row.name;
    EXPECT_EQ(s.data()->id, row.id) << row.name;
    EXPECT_EQ(std::string(s.data()->bytes.begin(), s.data()->bytes.begin() + 4), "RIFF") << row.name;
  }
  for (const auto& row : kPictures) {
    fw::Picture p = row.get();
    ASSERT_TRUE(p) << row.name;
    EXPECT_EQ(p->id, row.id) << row.name;
    int w = 0, hgt = 0;
    EXPECT_TRUE(fw::pngSize(p->bytes, w, hgt)) << row.name;
  }
  for (const auto& row : kTexts) EXPECT_EQ(row.get(), "help text " + std::to_string(row.id)) << row.name;
  // No message box appears while any of them loads.
  EXPECT_TRUE(h.backend.messages.empty());
}

TEST_F(Accessors, SameIdOfDifferentKindsAreDifferentResources) {
  // 168 is both a sound and a picture; 169 a picture and a text.
  fw::Sound tone = assets::Block1();
  fw::Picture splash = assets::QELMemorySplash();
  ASSERT_TRUE(tone);
  ASSERT_TRUE(splash);
  EXPECT_EQ(tone.data()->id, 168);
  EXPECT_EQ(splash->id, 168);
  EXPECT_NE(tone.data()->bytes, splash->bytes);
  EXPECT_EQ(assets::QELMemorySplashSmall()->id, 169);
  EXPECT_EQ(assets::ReadMeFirst6(), "help text 169");
}

// Slot 0 of the sound cache belongs to Block1 and slot 12 of the picture cache to pLoading.
TEST_F(Accessors, SoundAndPictureAreReadOnceThenServedFromCache) {
  fw::Sound first = assets::Block1();
  fw::Picture firstPic = assets::pLoading();
  ASSERT_TRUE(first);
  ASSERT_TRUE(firstPic);
  EXPECT_EQ(assets::cache::sounds[0]._snd, first);
  EXPECT_EQ(assets::cache::pictures[12]._permapic, firstPic);

  // Point the application at resources where both differ: a cached object is
  // not read again, so the old one keeps coming back.
  h.runtime.setApplicationResources(writeAppResources(
      dir.path() / "other.rsrc", {{fw::rsrc::kTypeSound, 168, "", 0, tinyWav(5)},
                                  {fw::rsrc::kTypePicture, 181, "", 0, tinyPng(8, 8)}}));
  fw::Sound second = assets::Block1();
  // Comparing the data pointers shows the very object cached by the first call came back, not
  // merely equal bytes.
  EXPECT_EQ(second.data(), first.data());
  EXPECT_EQ(assets::pLoading().get(), firstPic.get());
}

// This file holds only text 171, so sound 175 (sNewGame) and picture 181 (pLoading) cannot be
// found in it.
TEST_F(Accessors, MissingSoundOrPictureIsSoughtAgainAtEveryCall) {
  const fs::path lacking = writeAppResources(
      dir.path() / "lacking.rsrc", {{fw::rsrc::kTypeText, 171, "", 0, bytesOf("start")}});
  h.runtime.setApplicationResources(lacking);
  for (int call = 0; call < 3; ++call) {
    EXPECT_FALSE(assets::sNewGame()) << "call " << call;
    EXPECT_FALSE(assets::pLoading()) << "call " << call;
  }
  // A failed lookup leaves the slot empty instead of recording the absence, which is why the next
  // file can still supply both.
  EXPECT_FALSE(assets::cache::sounds[6]._snd);
  EXPECT_FALSE(assets::cache::pictures[12]._permapic);

  h.runtime.setApplicationResources(bundle.appResources);
  ASSERT_TRUE(assets::sNewGame());
  EXPECT_EQ(assets::sNewGame().data()->id, 175);
  ASSERT_TRUE(assets::pLoading());
  EXPECT_EQ(assets::pLoading()->id, 181);
  EXPECT_TRUE(h.backend.messages.empty());
}

// Unlike sounds and pictures, a text slot is marked loaded after its first attempt whatever that
// found, and that result, even an empty one, is what every later call returns.
TEST_F(Accessors, TextIsReadAtMostOnceEvenWhenMissing) {
  const fs::path lacking = writeAppResources(
      dir.path() / "lacking.rsrc", {{fw::rsrc::kTypeText, 171, "", 0, bytesOf("first start text")},
                                    {fw::rsrc::kTypeText, 173, "", 0, {}}});
  h.runtime.setApplicationResources(lacking);
  EXPECT_EQ(assets::ReadMeFirstMac0(), "first start text");
  EXPECT_EQ(assets::ReadMeFirstMac1(), "");  // missing
  EXPECT_EQ(assets::ReadMeFirstMac2(), "");  // present but empty
  // Slots 2, 3 and 4 are ReadMeFirstMac0, Mac1 and Mac2 (IDs 171 to 173); slot 5 is Mac3 (ID 174).
  EXPECT_TRUE(assets::cache::texts[2].loaded);
  EXPECT_TRUE(assets::cache::texts[3].loaded);
  EXPECT_TRUE(assets::cache::texts[4].loaded);
  EXPECT_FALSE(assets::cache::texts[5].loaded);  // never asked for, never read

  // Resources that have all three now: none is read again.
  h.runtime.setApplicationResources(bundle.appResources);
  // The bundle's text 171 is "help text 171", yet the cached first answer still comes back; only
  // Mac3, never read before, picks up the new file.
  EXPECT_EQ(assets::ReadMeFirstMac0(), "first start text");
  EXPECT_EQ(assets::ReadMeFirstMac1(), "");
  EXPECT_EQ(assets::ReadMeFirstMac2(), "");
  EXPECT_EQ(assets::ReadMeFirstMac3(), "help text 174");
}

TEST(AccessorsWithoutResources, EveryAccessorGivesNothingWithoutFailing) {
  // Runs every accessor once: sounds and pictures must give a null object, texts an empty string,
  // and every text slot must end up marked loaded.
  const auto check = [](Harness& h) {
    for (const auto& row : kSounds) EXPECT_FALSE(row.get()) << row.name;
    for (const auto& row : kPictures) EXPECT_FALSE(row.get()) << row.name;
    for (const auto& row : kTexts) EXPECT_EQ(row.get(), "") << row.name;
    for (const auto& c : assets::cache::texts) EXPECT_TRUE(c.loaded) << c.name;
    EXPECT_TRUE(h.backend.messages.empty());
    EXPECT_TRUE(h.backend.exceptions.empty());
  };
  {
    Harness h;  // no application resource file set at all: nothing to name
    check(h);
    EXPECT_TRUE(h.backend.reports.empty());
  }
  // A file that is set but unusable: the game plays on as without one, and
  // one line, naming the file, tells the person who started it why.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // Four ways a named file can be unusable: never created, plain text, a valid file cut short, and
  // a directory at that path.
  const Case cases[] = {
      {"file absent", [](const fs::path&) {}},
      {"not a resource file", [](const fs::path& p) { std::ofstream(p) << "not resources"; }},
      {"cut short",
       [](const fs::path& p) {
         writeAppResources(p, {{fw::rsrc::kTypeSound, 168, "", 0, bytesOf("wav")}});
         // Dropping the last byte of a file that was valid a moment earlier leaves it cut short at
         // its end.
         fs::resize_file(p, fs::file_size(p) - 1);
       }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Harness h;
    const fs::path file = dir.path() / "Game.rsrc";
    c.make(file);
    h.runtime.setApplicationResources(file);
    check(h);
    // The report goes to reports, not to messages: no message box, only one line that names the
    // full path.
    ASSERT_EQ(h.backend.reports.size(), 1u) << "once, however many accessors ask";
    EXPECT_EQ(h.backend.reports[0], "the application's resource file \"" + file.string() +
                                        "\" is missing or damaged; playing without its sounds, pictures and help texts");
  }
  {
    // Once the file turns up, sounds and pictures are found; texts were read.
    TempDir dir;
    Harness h;
    const Bundle bundle = makeBundle(dir.path());
    // absent.rsrc is never created, so this file gives the one report; switching to the good file
    // adds none.
    h.runtime.setApplicationResources(dir.path() / "absent.rsrc");
    EXPECT_FALSE(assets::Block2());
    EXPECT_FALSE(assets::GameOver2());
    h.runtime.setApplicationResources(bundle.appResources);
    EXPECT_TRUE(assets::Block2());
    EXPECT_TRUE(assets::GameOver2());
    EXPECT_EQ(h.backend.reports.size(), 1u) << "the good file is not reported";
  }
}

// Each row rebuilds the bundle's application file with one fault. The good-file row uses type 0
// and ID 0, which match no accessor, so it expects every resource to serve and no report.
TEST(UnusableResources, EachIsNamedOnceAtFirstUseAndTheGamePlaysOnWithoutIt) {
  // One resource of a good file is damaged (its length word runs past the
  // data area, which only reading its length finds) or left out. Whichever
  // accessor comes first, that resource is named in one line, the same for
  // both faults; it is then nil (or empty), and every other resource serves.
  enum class Fault { none, badLength, absent };
  struct Row {
    const char* what;
    Fault fault;
    std::uint32_t type;
    int id;
    std::string line;
  };
  // For example line("sound", 173) gives "the application's sound 173 is missing or damaged;
  // playing without it".
  const auto line = [](const char* kind, int id) {
    return std::string("the application's ") + kind + " " + std::to_string(id) +
           " is missing or damaged; playing without it";
  };
  const Row rows[] = {
      {"a good file", Fault::none, 0, 0, ""},
      {"sound with a bad length", Fault::badLength, fw::rsrc::kTypeSound, 173, line("sound", 173)},
      {"picture with a bad length", Fault::badLength, fw::rsrc::kTypePicture, 170, line("picture", 170)},
      {"help text with a bad length", Fault::badLength, fw::rsrc::kTypeText, 172, line("help text", 172)},
      {"sound left out", Fault::absent, fw::rsrc::kTypeSound, 173, line("sound", 173)},
      {"picture left out", Fault::absent, fw::rsrc::kTypePicture, 170, line("picture", 170)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    Harness h;
    const Bundle bundle = makeBundle(dir.path());
    if (row.fault != Fault::none) {
      // Reads the bundle's file to find the target entry: for badLength only its block offset is
      // kept, for absent every other entry's body is copied into kept.
      auto file = fw::ResourceFile::open(bundle.appResources);
      ASSERT_TRUE(file);
      std::vector<tools::ResourceEntry> kept;
      std::uint64_t block = 0;
      for (const auto& e : file->entries()) {
        if (e.type == row.type && e.id == row.id)
          block = e.block;
        else if (row.fault == Fault::absent)
          kept.push_back({e.type, e.id, "", 0, *file->read(e.type, e.id)});
      }
      // A zero block means the target kind and ID were not in the file, and the row would check
      // nothing.
      ASSERT_NE(block, 0u);
      // Closes the reader before the same path is rewritten or patched.
      file.reset();
      if (row.fault == Fault::absent) {
        writeAppResources(bundle.appResources, kept);
      } else {
        // Opened for both input and output so the write changes four bytes in place without
        // truncating the rest of the file.
        std::fstream out(bundle.appResources, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(block));
        // These four bytes land at the entry's block offset, where its length word is read.
        out.write("\xFF\xFF\xFF\xF0", 4);
        ASSERT_TRUE(out.good());
      }
    }
    h.use(bundle);

    // The first accessor to reach the file is another resource's.
    ASSERT_TRUE(assets::Block1());
    if (row.fault == Fault::none) {
      EXPECT_TRUE(h.backend.reports.empty());
    } else {
      EXPECT_EQ(h.backend.reports, std::vector<std::string>{row.line});
    }
    // Two passes over every accessor: a faulty resource stays null or empty each time, and the
    // second pass adds no report.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& r : kSounds)
        EXPECT_EQ(bool(r.get()), !(row.type == fw::rsrc::kTypeSound && r.id == row.id)) << r.name;
      for (const auto& r : kPictures)
        EXPECT_EQ(bool(r.get()), !(row.type == fw::rsrc::kTypePicture && r.id == row.id)) << r.name;
      for (const auto& r : kTexts)
        EXPECT_EQ(r.get().empty(), row.type == fw::rsrc::kTypeText && r.id == row.id) << r.name;
    }
    EXPECT_EQ(h.backend.reports.size(), row.fault == Fault::none ? 0u : 1u) << "named once, however often asked for";
    EXPECT_TRUE(h.backend.messages.empty());
    EXPECT_TRUE(h.backend.exceptions.empty());
  }
}

// Fills every cache first so that each slot has something for the release to empty.
TEST_F(Accessors, ReleaseEmptiesEveryCacheButKeepsLoadedFlags) {
  for (const auto& row : kSounds) row.get();
  for (const auto& row : kPictures) row.get();
  for (const auto& row : kTexts) row.get();
  for (const auto& c : assets::cache::sounds) ASSERT_TRUE(c._snd) << c.name;
  for (const auto& c : assets::cache::pictures) ASSERT_TRUE(c._permapic) << c.name;
  for (const auto& c : assets::cache::texts) ASSERT_FALSE(c._permatext.empty()) << c.name;

  // The release clears the cached objects and strings, but each text's loaded flag stays set.
  assets::ReleaseCaches();
  for (const auto& c : assets::cache::sounds) EXPECT_FALSE(c._snd) << c.name;
  for (const auto& c : assets::cache::pictures) EXPECT_FALSE(c._permapic) << c.name;
  for (const auto& c : assets::cache::texts) {
    EXPECT_TRUE(c._permatext.empty()) << c.name;
    EXPECT_TRUE(c.loaded) << c.name;
  }
}
