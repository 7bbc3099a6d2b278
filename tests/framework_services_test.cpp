// Services the system's code calls (message boxes, sounds, speech, URLs,
// randomness, the system query) and files with their resource forks.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "ResourceLayout.h"
#include "ResourceWriter.h"
#include "framework_fixture.h"

namespace fwtest {
namespace {

namespace fs = std::filesystem;
using testing_support::Harness;
using testing_support::TempDir;

// ---------------------------------------------------------------- recorded services

using ServiceTest = FrameworkTest;

// Each service call is recorded in the order it was made. An empty message box still counts. Each
// speech record carries the clock time at the call, here 250 and 250 + 40 = 290.
TEST_F(ServiceTest, MessageBoxesSpeechAndUrlsAreRecordedInOrder) {
  start();
  fw::MsgBox("first");
  fw::MsgBox("");
  // Moves the clock, so the first speech record gets a non-zero time.
  backend.advance(250);
  fw::Speak("cat", false);
  backend.advance(40);
  fw::Speak("dog", true);
  fw::ShowURL("https://example.org/help");
  fw::MsgBox("second\nline");
  fw::ShowURL("mailto:someone@example.org");

  EXPECT_EQ(backend.messages, (std::vector<std::string>{"first", "", "second\nline"}));
  ASSERT_EQ(backend.spoken.size(), 2u);
  EXPECT_EQ(backend.spoken[0].text, "cat");
  EXPECT_FALSE(backend.spoken[0].interrupt);
  EXPECT_EQ(backend.spoken[0].time, 250);
  EXPECT_EQ(backend.spoken[1].text, "dog");
  EXPECT_TRUE(backend.spoken[1].interrupt);
  EXPECT_EQ(backend.spoken[1].time, 290);
  EXPECT_EQ(backend.urls, (std::vector<std::string>{"https://example.org/help", "mailto:someone@example.org"}));

  // Clears all three records at once.
  backend.clearRecords();
  EXPECT_TRUE(backend.messages.empty() && backend.spoken.empty() && backend.urls.empty());
}

TEST_F(ServiceTest, SoundsPlayedAndStoppedAreRecorded) {
  start();
  auto data = std::make_shared<fw::SoundData>();
  data->bytes = testing_support::tinyWav();
  data->id = 501;
  auto other = std::make_shared<fw::SoundData>();
  other->id = 502;
  // nil holds no sound data. Calling Play or Stop on it is allowed and records nothing.
  fw::Sound a(data), b(other), nil;

  a.Play();
  backend.advance(10);
  b.Play();
  // The existing note on this line already explains the second Play.
  a.Play();  // again while playing: a fresh start, recorded again
  a.Stop();
  nil.Play();  // silence, no crash, no record
  nil.Stop();
  EXPECT_FALSE(bool(nil));
  EXPECT_TRUE(bool(a));

  using E = fw::HeadlessBackend::SoundEvent;
  // Four records: the nil sound added none.
  ASSERT_EQ(backend.sounds.size(), 4u);
  const std::pair<E::Kind, int> expected[] = {{E::Play, 501}, {E::Play, 502}, {E::Play, 501}, {E::Stop, 501}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(backend.sounds[i].kind, expected[i].first) << i;
    EXPECT_EQ(backend.sounds[i].id, expected[i].second) << i;
  }
  // A record's time is the clock at the call, so the first Play is at 0 and the second is after
  // the 10 ms advance.
  EXPECT_EQ(backend.sounds[0].time, 0);
  EXPECT_EQ(backend.sounds[1].time, 10);
  EXPECT_EQ(backend.sounds[0].sound, data.get());
  // plays() counts Play records for one SoundData pointer. A null pointer matches none.
  EXPECT_EQ(backend.plays(data.get()), 2);
  EXPECT_EQ(backend.plays(other.get()), 1);
  EXPECT_EQ(backend.plays(nullptr), 0);
}

// Only selectors injected with setGestalt are answered. The match is exact, so "SYSV" is not
// "sysv". An unanswered query returns false and leaves the output variable as it was.
TEST_F(ServiceTest, GestaltAnswersOnlyInjectedSelectors) {
  std::int32_t result = 77;
  EXPECT_FALSE(fw::Gestalt("sysv", result));
  EXPECT_EQ(result, 77);  // untouched when not answered
  rt.setGestalt("sysv", 0x1040);
  EXPECT_TRUE(fw::Gestalt("sysv", result));
  EXPECT_EQ(result, 0x1040);
  EXPECT_FALSE(fw::Gestalt("SYSV", result));
  EXPECT_FALSE(fw::Gestalt("", result));
  rt.clearGestalt();
  EXPECT_FALSE(fw::Gestalt("sysv", result));
}

struct Draws {
  // Results of fw::Rnd().
  std::vector<double> rnd;
  // A first generator's draws in 1..4.
  std::vector<std::int32_t> range;
  // A second generator's draws in -3..3.
  std::vector<std::int32_t> secondGenerator;
};

// Builds its own Harness with the given seed, so two calls with the same seed start from the same
// state. The 2000 draws per sequence let the set checks below see every value of both ranges.
Draws drawWithSeed(std::uint64_t seed) {
  Harness h(seed);
  Draws d;
  fw::Random first, second;
  for (int i = 0; i < 2000; ++i) {
    d.rnd.push_back(fw::Rnd());
    d.range.push_back(first.InRange(1, 4));
    d.secondGenerator.push_back(second.InRange(-3, 3));
  }
  return d;
}

// Equal seeds repeat all three sequences, and a different seed changes Rnd. Every Rnd value must
// lie in [0, 1), and each range must yield exactly its integers.
TEST(RandomTest, SeededRuntimeRepeatsItsSequences) {
  const Draws a = drawWithSeed(99), b = drawWithSeed(99), c = drawWithSeed(100);
  EXPECT_EQ(a.rnd, b.rnd);
  EXPECT_EQ(a.range, b.range);
  EXPECT_EQ(a.secondGenerator, b.secondGenerator);
  EXPECT_NE(a.rnd, c.rnd);
  EXPECT_NE(a.range, a.secondGenerator);  // two generators are not one stream

  for (double x : a.rnd) {
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
  }
  EXPECT_EQ(std::set<std::int32_t>(a.range.begin(), a.range.end()), (std::set<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::set<std::int32_t>(a.secondGenerator.begin(), a.secondGenerator.end()),
            (std::set<std::int32_t>{-3, -2, -1, 0, 1, 2, 3}));
}

// A range with equal ends always yields that value. Swapped ends, 4 then 1, still stay within
// 1..4.
TEST(RandomTest, InRangeWithOneValueOrSwappedEnds) {
  Harness h(5);
  fw::Random r;
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(r.InRange(7, 7), 7);
    const auto v = r.InRange(4, 1);
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 4);
    const double n = r.Number();
    EXPECT_GE(n, 0.0);
    EXPECT_LT(n, 1.0);
  }
}

// ---------------------------------------------------------------- files

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes the bytes as they are. An empty vector leaves an empty file.
void writeRaw(const fs::path& path, const std::vector<std::uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

class FileTest : public FrameworkTest {
 protected:
  // The temporary folder becomes the application folder. It holds a valid resource file, a
  // truncated copy, an empty file, a plain text file, a subfolder and a link to a missing target,
  // so each test can point at any kind of entry.
  void SetUp() override {
    folder = dir.path();
    rt.setApplicationFolder(folder);
    const std::string text("Hello\0world\r\nend", 16);  // the whole data, not up to a zero byte
    helloText = text;
    png = testing_support::tinyPng(6, 5);
    wav = testing_support::tinyWav(30);
    // Two TEXT resources, one of them empty. The same PNG is stored under ids 200 and -5, and a
    // sound under 300. These give present, empty, negative-id and wrong-type lookups.
    tools::writeResourceFileTo(folder / "Data.rsrc",
                               {{fw::rsrc::kTypeText, 128, "hello", 0, bytes(text)},
                                {fw::rsrc::kTypeText, 129, "", 0, {}},
                                {fw::rsrc::kTypePicture, 200, "pic", 0, png},
                                {fw::rsrc::kTypePicture, -5, "", 0, png},
                                {fw::rsrc::kTypeSound, 300, "snd", 0, wav}});
    // The whole file is read back, so the truncated copy can be made by dropping its last 7 bytes.
    std::ifstream in(folder / "Data.rsrc", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
    writeRaw(folder / "Truncated.rsrc", std::vector<std::uint8_t>(whole.begin(), whole.end() - 7));
    writeRaw(folder / "Empty", {});
    writeRaw(folder / "Notes.txt", bytes("just some words, not resources\n"));
    fs::create_directory(folder / "Sub");
    // The target is never created here, which leaves the link dangling.
    fs::create_symlink(folder / "missing-target", folder / "Dangling");
  }

  TempDir dir;
  fs::path folder;
  // Sixteen bytes, including the zero byte.
  std::string helloText;
  std::vector<std::uint8_t> png, wav, whole;
};

// Names are looked up inside the application folder. A missing name, any mode other than 0, a name
// climbing out with .., or an unset folder all give nullptr.
TEST_F(FileTest, GetFolderItemLooksInTheApplicationFolder) {
  auto item = fw::GetFolderItem("Data.rsrc", 0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->path(), folder / "Data.rsrc");
  EXPECT_TRUE(item->Exists());
  EXPECT_EQ(fw::GetFolderItem("Nothing here", 0), nullptr);
  EXPECT_EQ(fw::GetFolderItem("Data.rsrc", 1), nullptr);  // only mode 0 is known
  EXPECT_EQ(fw::GetFolderItem("../Data.rsrc", 0), nullptr);
  rt.setApplicationFolder({});
  EXPECT_EQ(fw::GetFolderItem("Data.rsrc", 0), nullptr);
}

TEST_F(FileTest, ChildIsNilForAnythingButAPlainEntryOfAFolder) {
  fw::FolderItem root(folder);
  struct Case {
    const char* what;
    fs::path parent;
    std::string name;
  };
  // Each case breaks one condition: the name must be a single existing entry, without slashes,
  // dots or zero bytes, and the parent must be a real folder.
  const Case nils[] = {
      {"missing entry", folder, "Missing"},
      {"slash", folder, "Sub/x"},
      {"leading slash", folder, "/etc"},
      {"dot dot", folder, ".."},
      {"dot", folder, "."},
      {"empty", folder, ""},
      {"embedded zero", folder, std::string("Notes.txt\0x", 11)},
      {"parent is a file", folder / "Notes.txt", "x"},
      {"parent is missing", folder / "Missing", "x"},
      {"parent is a dangling link", folder / "Dangling", "x"},
  };
  for (const Case& c : nils) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fw::FolderItem(c.parent).Child(c.name), nullptr);
  }
  // A child may itself be a folder, and its own children resolve below it.
  auto sub = root.Child("Sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->Exists());
  writeRaw(folder / "Sub" / "Inner", bytes("x"));
  auto inner = sub->Child("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->path(), folder / "Sub" / "Inner");
}

// Child accepts the link entry even though its target is missing, unlike the plain missing entry
// above. Exists looks at the target, so it reads false until the target file appears.
TEST_F(FileTest, DanglingLinkIsAnItemThatDoesNotExist) {
  auto link = fw::FolderItem(folder).Child("Dangling");
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->Exists());
  EXPECT_EQ(link->OpenResourceFork(), nullptr);
  // Once its target appears the same item exists.
  writeRaw(folder / "missing-target", bytes("now here"));
  EXPECT_TRUE(link->Exists());
}

// None of these opens anything, so the count of open forks stays 0 after every case.
TEST_F(FileTest, OpenResourceForkIsNilForAnythingButAWholeResourceFile) {
  struct Case {
    const char* what;
    fs::path path;
  };
  const Case nils[] = {{"folder", folder / "Sub"},
                       {"empty file", folder / "Empty"},
                       {"text file", folder / "Notes.txt"},
                       {"truncated resource file", folder / "Truncated.rsrc"},
                       {"missing file", folder / "Missing"}};
  for (const Case& c : nils) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fw::FolderItem(c.path).OpenResourceFork(), nullptr);
    EXPECT_EQ(rt.openResourceForks(), 0);
  }
}

// Each open fork adds one to the runtime's count of open forks, until it is closed or destroyed.
TEST_F(FileTest, ResourceForkGivesItsResourcesAndCountsWhileOpen) {
  auto fork = fw::GetFolderItem("Data.rsrc", 0)->OpenResourceFork();
  ASSERT_NE(fork, nullptr);
  EXPECT_TRUE(fork->isOpen());
  EXPECT_EQ(rt.openResourceForks(), 1);

  EXPECT_EQ(fork->GetResource("TEXT", 128), helloText);
  // The full 16 bytes come back, the zero byte included.
  EXPECT_EQ(fork->GetResource("TEXT", 128).size(), 16u);
  EXPECT_EQ(fork->GetResource("TEXT", 129), "");
  EXPECT_EQ(fork->GetResource("TEXT", 130), "");     // missing id
  EXPECT_EQ(fork->GetResource("TEX", 128), "");      // not a type code
  EXPECT_EQ(fork->GetResource("TEXT", 70000), "");   // beyond any id
  // The sound's type code is four characters, ending in a space.
  EXPECT_EQ(fork->GetResource("snd ", 300), std::string(wav.begin(), wav.end()));

  fw::Picture pic = fork->GetPicture(200);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->bytes, png);
  // The size comes from the PNG made by tinyPng(6, 5).
  EXPECT_EQ(pic->width, 6);
  EXPECT_EQ(pic->height, 5);
  EXPECT_EQ(pic->id, 200);
  EXPECT_NE(fork->GetPicture(-5), nullptr);
  EXPECT_EQ(fork->GetPicture(201), nullptr);
  EXPECT_EQ(fork->GetPicture(300), nullptr);  // a sound's id, not a picture

  fw::Sound sound = fork->GetSound(300);
  ASSERT_TRUE(bool(sound));
  EXPECT_EQ(sound.data()->bytes, wav);
  EXPECT_EQ(sound.data()->id, 300);
  // Id 200 belongs to a picture, so no sound is found there.
  EXPECT_FALSE(bool(fork->GetSound(200)));

  // A second fork of the same file counts on its own.
  auto second = fw::FolderItem(folder / "Data.rsrc").OpenResourceFork();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(rt.openResourceForks(), 2);
  // Destroying a fork that is still open closes it and lowers the count.
  second.reset();
  EXPECT_EQ(rt.openResourceForks(), 1);

  fork->Close();
  EXPECT_FALSE(fork->isOpen());
  EXPECT_EQ(rt.openResourceForks(), 0);
  fork->Close();  // twice is harmless and counts once
  EXPECT_EQ(rt.openResourceForks(), 0);
  // What was read before stays valid; nothing more can be read.
  EXPECT_EQ(pic->bytes, png);
  EXPECT_EQ(sound.data()->bytes, wav);
  // A closed fork returns nullptr, an empty sound or an empty string for every read.
  EXPECT_EQ(fork->GetPicture(200), nullptr);
  EXPECT_FALSE(bool(fork->GetSound(300)));
  EXPECT_EQ(fork->GetResource("TEXT", 128), "");
  // Destroying an already closed fork does not lower the count again.
  fork.reset();
  EXPECT_EQ(rt.openResourceForks(), 0);
}

// The picture keeps its bytes after the fork that read it has been destroyed.
TEST_F(FileTest, PictureOutlivesItsFork) {
  fw::Picture pic;
  {
    auto fork = fw::FolderItem(folder / "Data.rsrc").OpenResourceFork();
    ASSERT_NE(fork, nullptr);
    pic = fork->GetPicture(200);
  }
  EXPECT_EQ(rt.openResourceForks(), 0);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->bytes, png);
}

// The application's fork is opened on first request and the same pointer is handed back
// afterwards. It is never part of the open-fork count.
TEST_F(FileTest, ApplicationResourceForkIsOpenedOnceAndKept) {
  rt.setApplicationResources(folder / "Data.rsrc");
  auto first = rt.applicationResourceFork();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(rt.applicationResourceFork(), first);  // not opened a second time
  // Open for the whole run, so it is left out of the count of open forks.
  EXPECT_EQ(rt.openResourceForks(), 0);
  auto other = fw::FolderItem(folder / "Data.rsrc").OpenResourceFork();
  EXPECT_EQ(rt.openResourceForks(), 1);
  other.reset();
  EXPECT_EQ(rt.openResourceForks(), 0);

  fw::ResourceFork* kept = first.get();
  first.reset();  // the runtime keeps it
  EXPECT_EQ(rt.applicationResourceFork().get(), kept);
  EXPECT_TRUE(kept->isOpen());
  EXPECT_EQ(kept->GetResource("TEXT", 128), helloText);

  // Closing it (as the release step does) never makes the count negative.
  kept->Close();
  EXPECT_EQ(rt.openResourceForks(), 0);

  // A new path that is not a resource file yields nullptr, and nothing is counted.
  rt.setApplicationResources(folder / "Notes.txt");
  EXPECT_EQ(rt.applicationResourceFork(), nullptr);
  EXPECT_EQ(rt.openResourceForks(), 0);
}

}  // namespace
}  // namespace fwtest
