// The card catalogue: the word of each card, the random draw and the card
// pictures read from the card picture file in the bundle.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BundleTest.h"
#include "Harness.h"
#include "ResourceLayout.h"
#include "ResourceWriter.h"
#include "mGlobals.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Messages are compared verbatim, so each constant must match the text exactly as shown, including
// the two spaces before the code in this one.
constexpr const char* kNotFound = "Resource File Not Found. Error.  [405R]";
// This code is expected only together with kDamaged355, when the card file is a dangling symlink.
constexpr const char* kDamaged018 = "Resource File Damaged. Error. [018R]";
constexpr const char* kDamaged355 = "Resource File Damaged. Error. [355R]";

using Messages = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------- words

TEST(CardTitle, WordsOfCardsAndOutOfRangeNumbers) {
  // Numbers from 1 to 117 name a card, and every number outside that range, including both ends of
  // int32, yields "ERR [430]".
  const struct {
    std::int32_t n;
    const char* word;
  } rows[] = {
      {1, "apple"},        {2, "airplane"},      {8, "school bus"},      {22, "bowl of chips"},
      {39, "American flag"}, {41, "glass"},      {53, "glass of milk"},  {87, "bottle"},
      {116, "letters"},    {117, "alphabet"},
      {0, "ERR [430]"},    {118, "ERR [430]"},   {-1, "ERR [430]"},      {INT_MIN, "ERR [430]"},
      {INT_MAX, "ERR [430]"},
  };
  // Streaming the number makes a failing row name its card.
  for (const auto& row : rows) EXPECT_EQ(mGlobals::mGetCardTitle(row.n), row.word) << "card " << row.n;
}

// The check is stricter than a lookup table: all 117 cards must give a word that is non-empty, not
// the error text, and unique.
TEST(CardTitle, EveryCardHasItsOwnWord) {
  std::set<std::string> words;
  for (std::int32_t n = 1; n <= 117; ++n) {
    const std::string word = mGlobals::mGetCardTitle(n);
    EXPECT_FALSE(word.empty()) << "card " << n;
    EXPECT_NE(word, "ERR [430]") << "card " << n;
    // insert().second is false when the word is already in the set, which flags a repeat.
    EXPECT_TRUE(words.insert(word).second) << "card " << n << " repeats \"" << word << "\"";
  }
  EXPECT_EQ(words.size(), 117u);
}

// ---------------------------------------------------------------- draw

TEST(RandCard, OutsidePracticeModeGivesZeroAndDrawsNothing) {
  // Only the exact value opens the gate; anything else, even close, keeps it shut.
  for (const char* mode : {"", "FourSquarePractice", "fourSquarePractice ", "practice"}) {
    // Each mode gets a new harness seeded with 77, so a draw made under one mode cannot shift the
    // next.
    Harness h(77);
    mGlobals::sPracticeMode = mode;
    EXPECT_EQ(mGlobals::mGetRandCard(), 0) << "mode \"" << mode << "\"";
    // The generator must stand where a fresh seed puts it: nothing was drawn.
    const double next = fw::Rnd();
    h.runtime.seed(77);
    EXPECT_EQ(next, fw::Rnd()) << "mode \"" << mode << "\"";
  }
}

TEST(RandCard, OneDrawPerCardScaledFromRnd) {
  Harness h(5);
  std::vector<std::int32_t> expected;
  // Each card is Rnd() * 117 + 1, truncated. For example, 0.5 gives 59.5 and becomes 59, and 0.999
  // gives 117.883 and becomes 117.
  for (int i = 0; i < 200; ++i) expected.push_back(std::int32_t(fw::Rnd() * 117.0 + 1.0));
  // Reseeding lets mGetRandCard see the same sequence that built the expected list, so the two
  // lists agree only if it makes one Rnd call per card.
  h.runtime.seed(5);
  // This lower-case spelling opens the gate; the capitalised "FourSquarePractice" in the test
  // above keeps it shut.
  mGlobals::sPracticeMode = "fourSquarePractice";
  std::vector<std::int32_t> drawn;
  for (int i = 0; i < 200; ++i) drawn.push_back(mGlobals::mGetRandCard());
  EXPECT_EQ(drawn, expected);
}

TEST(RandCard, ManyDrawsStayInRangeAndReachEveryCard) {
  Harness h(2024);
  mGlobals::sPracticeMode = "fourSquarePractice";
  std::set<std::int32_t> seen;
  for (int i = 0; i < 20000; ++i) {
    const std::int32_t n = mGlobals::mGetRandCard();
    // ASSERT stops at the first out-of-range card instead of reporting thousands of failures.
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 117);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 117u);
  // Together with the size check, this confirms that both ends of the range, 1 and 117, are
  // reachable.
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 117);
}

// ---------------------------------------------------------------- pictures

class OpenCard : public BundleTest {
 protected:
  fw::HeadlessBackend& backend() { return h.backend; }
};

TEST_F(OpenCard, CardNumberSelectsPictureIdAndClosesTheFile) {
  for (std::int32_t n : {1, 2, 39, 116, 117}) {
    fw::Picture pic = mGlobals::mOpenCard(n);
    ASSERT_TRUE(pic) << "card " << n;
    // The picture id is the card number plus 127, so card 1 reads id 128 and card 117 reads id
    // 244.
    EXPECT_EQ(pic->id, n + 127);
    int w = 0, height = 0;
    EXPECT_TRUE(fw::pngSize(pic->bytes, w, height));
    // Zero open forks after each call means the card file is closed before the picture is
    // returned.
    EXPECT_EQ(h.runtime.openResourceForks(), 0) << "card " << n;
  }
  EXPECT_TRUE(backend().messages.empty());
  EXPECT_FALSE(h.runtime.quitting());
}

TEST_F(OpenCard, NumbersWithoutPictureGiveNilSilently) {
  // 0 asks for 127 and 240 for 367: the path is walked but the file holds
  // neither. Far-off numbers on the low side behave the same way.
  for (std::int32_t n : {0, -1, 118, 240, INT_MIN}) {
    EXPECT_FALSE(mGlobals::mOpenCard(n)) << "card " << n;
    EXPECT_EQ(h.runtime.openResourceForks(), 0) << "card " << n;
  }
  EXPECT_TRUE(backend().messages.empty());
  EXPECT_FALSE(h.runtime.quitting());
}

// Card 241 asks for id 368. Each number gets its own bundle and harness because the first
// not-found error leaves the runtime quitting.
TEST(OpenCardRange, NumbersFrom241OnAreNotFoundAndQuit) {
  for (std::int32_t n : {241, 1000, INT_MAX}) {
    TempDir dir;
    Harness h;
    h.use(makeBundle(dir.path()));
    EXPECT_FALSE(mGlobals::mOpenCard(n)) << "card " << n;
    EXPECT_EQ(h.backend.messages, Messages{kNotFound}) << "card " << n;
    EXPECT_TRUE(h.runtime.quitting()) << "card " << n;
    EXPECT_EQ(h.runtime.openResourceForks(), 0);
  }
}

TEST_F(OpenCard, FileIsReadAfreshAtEveryCall) {
  fw::Picture before = mGlobals::mOpenCard(1);
  ASSERT_TRUE(before);
  // Replace the file between two calls: nothing of the old one may be kept.
  tools::writeResourceFileTo(bundle.cardFile, {{fw::rsrc::kTypePicture, 128, "", 0, tinyPng(9, 7)}});
  fw::Picture after = mGlobals::mOpenCard(1);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->width, 9);
  EXPECT_EQ(after->height, 7);
  // The earlier picture belongs to its caller and outlives the file it came from.
  EXPECT_EQ(before->width, 5);
  EXPECT_EQ(h.runtime.openResourceForks(), 0);
}

TEST(OpenCardFailures, EachDamageAfterStartUp) {
  const struct {
    const char* what;
    std::function<void(const Bundle&)> damage;
    std::int32_t card;
    Messages messages;
    bool quits;
  } rows[] = {
      {"file removed", [](const Bundle& b) { fs::remove(b.cardFile); }, 1, {kNotFound}, true},
      {"dangling symlink",
       [](const Bundle& b) {
         fs::remove(b.cardFile);
         fs::create_symlink(b.cardFile.parent_path() / "gone", b.cardFile);
       },
       1, {kDamaged018, kDamaged355}, true},
      {"not a resource file",
       [](const Bundle& b) {
         fs::remove(b.cardFile);
         std::ofstream(b.cardFile) << "plain text, no resources here";
       },
       1, {kDamaged355}, true},
      {"empty file", [](const Bundle& b) { fs::resize_file(b.cardFile, 0); }, 1, {kDamaged355}, true},
      {"truncated file",
       [](const Bundle& b) { fs::resize_file(b.cardFile, fs::file_size(b.cardFile) / 2); }, 1, {kDamaged355}, true},
      {"a folder in its place",
       [](const Bundle& b) {
         fs::remove(b.cardFile);
         fs::create_directory(b.cardFile);
       },
       1, {kDamaged355}, true},
      {"picture missing",
       [](const Bundle& b) {
         // The file now holds only id 129, while card 1 asks for 128. The lookup fails quietly,
         // with no message and no quit.
         tools::writeResourceFileTo(b.cardFile, {{fw::rsrc::kTypePicture, 129, "", 0, tinyPng(5, 4)}});
       },
       1, {}, false},
      {"Resources folder removed",
       [](const Bundle& b) { fs::remove_all(b.bundle / "Contents" / "Resources"); }, 1, {kNotFound}, true},
      {"Contents folder removed", [](const Bundle& b) { fs::remove_all(b.bundle / "Contents"); }, 1, {kNotFound}, true},
      {"bundle renamed",
       [](const Bundle& b) { fs::rename(b.bundle, b.folder / "Renamed.app"); }, 1, {kNotFound}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    Harness h;
    const Bundle bundle = makeBundle(dir.path());
    h.use(bundle);
    // Start-up runs first, so every case checks the state after the program opened its own
    // resources.
    ASSERT_TRUE(h.startProgram());
    // Start-up leaves the application's own resources open; the card file is not.
    const int forksAfterStart = h.runtime.openResourceForks();
    // Start-up messages are dropped so that only those caused by the damage are compared.
    h.backend.messages.clear();

    row.damage(bundle);
    EXPECT_FALSE(mGlobals::mOpenCard(row.card));
    EXPECT_EQ(h.backend.messages, row.messages);
    EXPECT_EQ(h.runtime.quitting(), row.quits);
    EXPECT_EQ(h.runtime.openResourceForks(), forksAfterStart);
    EXPECT_TRUE(h.backend.exceptions.empty());
  }
}

// The first call quits with the not-found message. The later calls, one against a dangling
// symlink, must add nothing, so exactly one message is left.
TEST_F(OpenCard, AfterQuitNoFurtherMessageIsShown) {
  EXPECT_FALSE(mGlobals::mOpenCard(241));
  ASSERT_TRUE(h.runtime.quitting());
  fs::remove(bundle.cardFile);
  fs::create_symlink(dir.path() / "gone", bundle.cardFile);
  EXPECT_FALSE(mGlobals::mOpenCard(1));
  EXPECT_FALSE(mGlobals::mOpenCard(241));
  EXPECT_EQ(backend().messages, Messages{kNotFound});
}
