// Resource files: writer -> reader round trips, refusal of damaged files, and
// the resource compiler end to end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ResourceFile.h"
#include "ResourceFixtures.h"
#include "ResourceLayout.h"
#include "ResourceWriter.h"

namespace {

using fw::ResourceFile;
using fw::rsrc::fourCC;
using tools::ResourceEntry;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A folder of its own under the system temp folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("resource_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
             (info ? std::string(info->name()) : std::string("x")));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

std::uint32_t getU32(const Bytes& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
std::uint16_t getU16(const Bytes& b, std::size_t at) { return std::uint16_t((b[at] << 8) | b[at + 1]); }
void setU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}
void setU24(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) b[at + i] = std::uint8_t(v >> (16 - 8 * i));
}
void setU16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v >> 8);
  b[at + 1] = std::uint8_t(v);
}

// Several types, several IDs per type (negative ones too), an empty resource,
// names on some. Deliberately not in type/ID order.
std::vector<ResourceEntry> sampleEntries() {
  return {
      {fw::rsrc::kTypePicture, 130, "cat", 0, bytesOf("png-cat")},
      {fw::rsrc::kTypeText, 128, "", 0, bytesOf("hello")},
      {fw::rsrc::kTypePicture, 128, "", 0x20, bytesOf("png-dog-longer")},
      {fw::rsrc::kTypeSound, -1, "beep", 0, bytesOf("wav")},
      {fw::rsrc::kTypeSound, -32768, "", 0, {}},
      {fw::rsrc::kTypePicture, 32767, "last", 0, Bytes(300, 0xAB)},
  };
}

// Where things are in a file made by the writer, read from its own fields so
// the damage below hits the intended spot.
struct Layout {
  std::size_t dataOffset, mapOffset, dataLength, mapLength;
  std::size_t typeList, nameList;  // absolute
  std::size_t firstRefList() const;
  const Bytes* file;
};
Layout layoutOf(const Bytes& f) {
  Layout l{};
  l.file = &f;
  l.dataOffset = getU32(f, 0);
  l.mapOffset = getU32(f, 4);
  l.dataLength = getU32(f, 8);
  l.mapLength = getU32(f, 12);
  l.typeList = l.mapOffset + getU16(f, l.mapOffset + 24);
  l.nameList = l.mapOffset + getU16(f, l.mapOffset + 26);
  return l;
}
std::size_t Layout::firstRefList() const { return typeList + getU16(*file, typeList + 2 + 6); }

TEST(ResourceFile, RoundTripsEveryEntry) {
  const auto entries = sampleEntries();
  auto file = ResourceFile::parse(tools::writeResourceFile(entries));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->count(), entries.size());
  for (const auto& e : entries) {
    const auto data = file->read(e.type, e.id);
    ASSERT_TRUE(data.has_value()) << e.id;
    EXPECT_EQ(Bytes(data->begin(), data->end()), e.data) << e.id;
  }
  // Absent: unknown type, unknown ID of a known type, an ID between two present ones,
  // and an ID present under another type.
  EXPECT_FALSE(file->read(fourCC("NOPE"), 128));
  EXPECT_FALSE(file->read(fw::rsrc::kTypePicture, 129));
  EXPECT_FALSE(file->read(fw::rsrc::kTypePicture, -1));
  EXPECT_FALSE(file->read(fw::rsrc::kTypeText, 130));

  // The listing is sorted by type, then ID.
  const auto listed = file->entries();
  for (std::size_t i = 1; i < listed.size(); ++i) {
    EXPECT_TRUE(listed[i - 1].type < listed[i].type ||
                (listed[i - 1].type == listed[i].type && listed[i - 1].id < listed[i].id));
  }
}

TEST(ResourceFile, EmptyResourceFileHasNoResources) {
  auto file = ResourceFile::parse(tools::writeResourceFile({}));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->count(), 0u);
  EXPECT_FALSE(file->read(fw::rsrc::kTypeText, 128));
}

TEST(ResourceFile, ReadsAfterBeingMoved) {
  TempDir dir;
  tools::writeResourceFileTo(dir / "a.rsrc", sampleEntries());
  auto parsed = ResourceFile::parse(tools::writeResourceFile(sampleEntries()));
  auto opened = ResourceFile::open(dir / "a.rsrc");
  ASSERT_TRUE(parsed && opened);
  for (ResourceFile* file : {&*parsed, &*opened}) {
    ResourceFile moved = std::move(*file);
    const auto text = moved.read(fw::rsrc::kTypeText, 128);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), "hello");
    ResourceFile assigned = ResourceFile::parse(tools::writeResourceFile({})).value();
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.read(fw::rsrc::kTypeText, 128));
  }
}

TEST(ResourceFile, AFileCutShortAfterOpeningLosesOnlyWhatIsGone) {
  TempDir dir;
  tools::writeResourceFileTo(dir / "a.rsrc", sampleEntries());
  auto file = ResourceFile::open(dir / "a.rsrc");
  ASSERT_TRUE(file);
  // Another program cuts the file in the middle of its data area while it is
  // open: what lies before the cut is still read, what lay after it comes up
  // short and counts as missing, without any crash.
  const Bytes written = tools::writeResourceFile(sampleEntries());
  const Layout l = layoutOf(written);
  // The blocks lie in type, then ID order; the 300-byte picture 32767 is
  // followed by 20 bytes of blocks of the other types. Cut inside it.
  const std::uint64_t cut = l.dataOffset + l.dataLength - 100;
  std::filesystem::resize_file(dir / "a.rsrc", cut);
  for (const auto& e : file->entries()) {
    EXPECT_EQ(file->read(e.type, e.id).has_value(), e.block < cut && e.id != 32767) << e.id;
  }
  // Emptied: nothing is left, not even the empty resource's length word.
  std::filesystem::resize_file(dir / "a.rsrc", 0);
  for (const auto& e : file->entries()) EXPECT_EQ(file->read(e.type, e.id), std::nullopt) << e.id;
}

TEST(ResourceFile, OpenChecksEachLengthWhenItsResourceIsRead) {
  // A length word that runs past the data area: parse() has every byte and
  // refuses the file; an opened file loses only that resource.
  Bytes damaged = tools::writeResourceFile(sampleEntries());
  const Layout l = layoutOf(damaged);
  const std::size_t block = l.dataOffset + (getU32(damaged, l.firstRefList() + 4) & 0xFFFFFF);
  const std::int16_t victimId = std::int16_t(getU16(damaged, l.firstRefList()));
  setU32(damaged, block, 0xFFFFFFF0u);
  EXPECT_FALSE(ResourceFile::parse(damaged));

  TempDir dir;
  {
    std::ofstream out(dir / "a.rsrc", std::ios::binary);
    out.write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
  }
  auto file = ResourceFile::open(dir / "a.rsrc");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->count(), sampleEntries().size());
  for (const auto& e : sampleEntries()) {
    const auto data = file->read(e.type, e.id);
    if (e.type == fw::rsrc::kTypePicture && e.id == victimId) {
      EXPECT_EQ(data, std::nullopt);
      EXPECT_FALSE(file->readable(e.type, e.id));
      EXPECT_TRUE(file->contains(e.type, e.id));
    } else {
      ASSERT_TRUE(data) << e.id;
      EXPECT_EQ(*data, e.data) << e.id;
      EXPECT_TRUE(file->readable(e.type, e.id)) << e.id;
    }
  }
  EXPECT_FALSE(file->readable(fw::rsrc::kTypePicture, 1)) << "not listed";
  // A parsed file has had every length checked: all it lists can be read.
  const auto parsed = ResourceFile::parse(tools::writeResourceFile(sampleEntries()));
  ASSERT_TRUE(parsed);
  for (const auto& e : sampleEntries()) EXPECT_TRUE(parsed->readable(e.type, e.id)) << e.id;
  EXPECT_FALSE(parsed->readable(fw::rsrc::kTypePicture, 1));
}

TEST(ResourceFileDamage, ReferenceListsSharedBetweenTypesAreRefused) {
  // One type with its 2,729 references is a sound file; 4,094 types that all
  // point at that one list would make 11 million resources out of 65 KB.
  const Bytes alone = testing_support::sharedReferenceListFile(1, 2729);
  auto single = ResourceFile::parse(alone);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->count(), 2729u);

  const Bytes amplifying = testing_support::sharedReferenceListFile(4094, 2729);
  EXPECT_LT(amplifying.size(), 65600u);
  EXPECT_FALSE(ResourceFile::parse(amplifying));
  EXPECT_FALSE(ResourceFile::parse(testing_support::sharedReferenceListFile(2, 1)));

  TempDir dir;
  {
    std::ofstream out(dir / "amplifying.rsrc", std::ios::binary);
    out.write(reinterpret_cast<const char*>(amplifying.data()), std::streamsize(amplifying.size()));
  }
  EXPECT_FALSE(ResourceFile::open(dir / "amplifying.rsrc"));
}

TEST(ResourceFile, OpenReadsWrittenFileAndRefusesMissingOrHugeFiles) {
  TempDir dir;
  tools::writeResourceFileTo(dir / "a.rsrc", sampleEntries());
  auto file = ResourceFile::open(dir / "a.rsrc");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->count(), sampleEntries().size());
  // No temporary file is left next to the output.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  auto text = file->read(fw::rsrc::kTypeText, 128);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->begin(), text->end()), "hello");

  EXPECT_FALSE(ResourceFile::open(dir / "missing.rsrc"));
  EXPECT_FALSE(ResourceFile::open(dir.path()));  // a folder
  writeText(dir / "empty.rsrc", "");
  EXPECT_FALSE(ResourceFile::open(dir / "empty.rsrc"));
  std::filesystem::copy_file(dir / "a.rsrc", dir / "short.rsrc");
  std::filesystem::resize_file(dir / "short.rsrc", std::filesystem::file_size(dir / "a.rsrc") - 1);
  EXPECT_FALSE(ResourceFile::open(dir / "short.rsrc"));

  // A valid file padded past the size limit (sparse, so cheap) is refused
  // before anything is read.
  std::filesystem::resize_file(dir / "a.rsrc", ResourceFile::kMaxFileSize + 1);
  EXPECT_FALSE(ResourceFile::open(dir / "a.rsrc"));
}

TEST(ResourceFile, AMapIsUsedOnlyAsFarAsItsOffsetsReach) {
  using fw::rsrc::kMaxMapReach;
  const auto textIsThere = [](const std::optional<ResourceFile>& file) {
    return file && file->count() == 1u && file->read(fw::rsrc::kTypeText, 128) == Bytes{};
  };
  // The name at the very end of what a map can address: a map of exactly that
  // length holds it, one byte less cuts the name and the map is damaged, and a
  // map that says it is longer is as good as one of the right length.
  EXPECT_TRUE(textIsThere(ResourceFile::parse(testing_support::farNameFile())));
  EXPECT_FALSE(ResourceFile::parse(testing_support::farNameFile(kMaxMapReach - 1)));
  EXPECT_TRUE(textIsThere(ResourceFile::parse(testing_support::farNameFile(kMaxMapReach + 4096))));

  // On disk, with a map that claims the rest of a file of the largest size
  // open() takes (sparse, so cheap): the file opens on the bytes the offsets
  // reach. Cut one byte short of that, it is refused.
  TempDir dir;
  const auto write = [&](const std::string& name, Bytes bytes, std::uint64_t size) {
    setU32(bytes, 12, std::uint32_t(size - getU32(bytes, 4)));  // the map runs to the end of the file
    {
      std::ofstream out(dir / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::filesystem::resize_file(dir / name, size);
    return dir / name;
  };
  EXPECT_TRUE(textIsThere(ResourceFile::open(
      write("huge-map.rsrc", testing_support::farNameFile(), ResourceFile::kMaxFileSize))));
  const Bytes cut = testing_support::farNameFile(kMaxMapReach - 1);
  EXPECT_FALSE(ResourceFile::open(write("cut-map.rsrc", cut, cut.size())));
}

TEST(ResourceWriter, RejectsWhatTheLayoutCannotHold) {
  EXPECT_THROW(tools::writeResourceFile({{fourCC("TEXT"), 5, "", 0, {}}, {fourCC("TEXT"), 5, "", 0, {1}}}),
               std::invalid_argument);
  EXPECT_THROW(tools::writeResourceFile({{fourCC("TEXT"), 5, std::string(256, 'n'), 0, {}}}), std::invalid_argument);
  // The first block fills the 24-bit range, so the second would start beyond it.
  EXPECT_THROW(tools::writeResourceFile({{fourCC("PICT"), 1, "", 0, Bytes(fw::rsrc::kMaxDataOffset, 0)},
                                         {fourCC("PICT"), 2, "", 0, {}}}),
               std::invalid_argument);
  // ... while a last block starting just inside the limit is fine.
  EXPECT_NO_THROW(tools::writeResourceFile({{fourCC("PICT"), 1, "", 0, Bytes(fw::rsrc::kMaxDataOffset - 4, 0)},
                                            {fourCC("PICT"), 2, "", 0, {7}}}));
}

TEST(ResourceWriter, FailedWriteThrowsAndLeavesNothing) {
  TempDir dir;
  const auto target = dir / "no-such-folder" / "out.rsrc";
  try {
    tools::writeResourceFileTo(target, sampleEntries());
    FAIL() << "expected std::runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("out.rsrc"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(target));

  // Replacing an existing file works and swaps the content whole.
  tools::writeResourceFileTo(dir / "x.rsrc", sampleEntries());
  tools::writeResourceFileTo(dir / "x.rsrc", {{fourCC("TEXT"), 1, "", 0, bytesOf("new")}});
  auto file = ResourceFile::open(dir / "x.rsrc");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->count(), 1u);
}

TEST(ResourceFileDamage, EveryTruncationIsRefused) {
  const Bytes full = tools::writeResourceFile(sampleEntries());
  for (std::size_t n = 0; n < full.size(); ++n) {
    EXPECT_FALSE(ResourceFile::parse(Bytes(full.begin(), full.begin() + n))) << "prefix of " << n << " bytes";
  }
  EXPECT_TRUE(ResourceFile::parse(full));
}

TEST(ResourceFileDamage, InconsistentFieldsAreRefused) {
  const Bytes valid = tools::writeResourceFile(sampleEntries());
  const Layout l = layoutOf(valid);
  ASSERT_TRUE(ResourceFile::parse(valid));

  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"data offset past the end", [&](Bytes& b) { setU32(b, 0, std::uint32_t(b.size())); }},
      {"data offset inside the header", [&](Bytes& b) { setU32(b, 0, 8); }},
      {"data length past the end", [&](Bytes& b) { setU32(b, 8, std::uint32_t(b.size())); }},
      {"data offset + length wraps", [&](Bytes& b) { setU32(b, 8, 0xFFFFFFF8u); }},
      {"map offset past the end", [&](Bytes& b) { setU32(b, 4, std::uint32_t(b.size())); }},
      {"map length past the end", [&](Bytes& b) { setU32(b, 12, std::uint32_t(l.mapLength + 1)); }},
      {"map start moved into the data area", [&](Bytes& b) { setU32(b, 4, std::uint32_t(l.mapOffset - 4)); }},
      // Everything else stays consistent here: only the overlap itself is wrong.
      {"data area running over the map", [&](Bytes& b) { setU32(b, 8, std::uint32_t(b.size() - l.dataOffset)); }},
      {"map shorter than its header", [&](Bytes& b) { setU32(b, 12, fw::rsrc::kMapHeaderSize - 1); }},
      {"type list offset past the map", [&](Bytes& b) { setU16(b, l.mapOffset + 24, std::uint16_t(l.mapLength)); }},
      {"type list offset inside the map header", [&](Bytes& b) { setU16(b, l.mapOffset + 24, 4); }},
      {"name list offset past the map", [&](Bytes& b) { setU16(b, l.mapOffset + 26, std::uint16_t(l.mapLength + 1)); }},
      {"type count too large", [&](Bytes& b) { setU16(b, l.typeList, 0xFFFE); }},
      {"type count one too many", [&](Bytes& b) { setU16(b, l.typeList, std::uint16_t(getU16(b, l.typeList) + 1)); }},
      {"reference list out of the map", [&](Bytes& b) { setU16(b, l.typeList + 2 + 6, 0xFFF0); }},
      {"reference list over the type list", [&](Bytes& b) { setU16(b, l.typeList + 2 + 6, 2); }},
      {"reference count too large", [&](Bytes& b) { setU16(b, l.typeList + 2 + 4, 0xFFFE); }},
      {"resource offset past the data area", [&](Bytes& b) { setU24(b, l.firstRefList() + 5, std::uint32_t(l.dataLength)); }},
      {"resource length past the data area", [&](Bytes& b) {
         const std::size_t block = l.dataOffset + (getU32(b, l.firstRefList() + 4) & 0xFFFFFF);
         const std::uint32_t room = std::uint32_t(l.dataOffset + l.dataLength - block - 4);
         setU32(b, block, room + 1);
       }},
      {"resource length huge", [&](Bytes& b) {
         setU32(b, l.dataOffset + (getU32(b, l.firstRefList() + 4) & 0xFFFFFF), 0xFFFFFFFFu);
       }},
      {"name offset past the name list", [&](Bytes& b) {
         // Every named resource: point its name past the end of the map.
         for (std::size_t r = l.firstRefList(); r < l.nameList; r += fw::rsrc::kRefEntrySize) {
           if (getU16(b, r + 2) != fw::rsrc::kNoName) setU16(b, r + 2, std::uint16_t(l.mapLength));
         }
       }},
      {"name running past the map", [&](Bytes& b) {
         // The last name is at the very end of the map: make it claim more bytes.
         std::size_t lastName = 0;
         for (std::size_t r = l.firstRefList(); r < l.nameList; r += fw::rsrc::kRefEntrySize) {
           if (getU16(b, r + 2) != fw::rsrc::kNoName) lastName = std::max<std::size_t>(lastName, getU16(b, r + 2));
         }
         b[l.nameList + lastName] = 255;
       }},
      // The sample's types in the file: PICT (three resources), TEXT (one), "snd " (two).
      {"two types sharing one reference list", [&](Bytes& b) {
         setU16(b, l.typeList + 2 + 8 + 6, getU16(b, l.typeList + 2 + 6));
         setU16(b, l.typeList + 2 + 8 + 4, getU16(b, l.typeList + 2 + 4));
       }},
      {"a reference list inside another's", [&](Bytes& b) {
         setU16(b, l.typeList + 2 + 8 + 6, std::uint16_t(getU16(b, l.typeList + 2 + 6) + fw::rsrc::kRefEntrySize));
       }},
      {"reference lists overlapping by part of an entry", [&](Bytes& b) {
         setU16(b, l.typeList + 2 + 8 + 6, std::uint16_t(getU16(b, l.typeList + 2 + 8 + 6) - 6));
       }},
      {"reference list running into the name list", [&](Bytes& b) {
         setU16(b, l.typeList + 2 + 16 + 4, std::uint16_t(getU16(b, l.typeList + 2 + 16 + 4) + 1));
       }},
      {"duplicate id within a type", [&](Bytes& b) {
         // The first type (PICT) has three resources: give the second the first one's ID.
         const std::size_t r = l.firstRefList();
         setU16(b, r + fw::rsrc::kRefEntrySize, getU16(b, r));
       }},
  };
  for (const Case& c : cases) {
    Bytes damaged = valid;
    c.damage(damaged);
    ASSERT_NE(damaged, valid) << c.name << ": the damage changed nothing";
    EXPECT_FALSE(ResourceFile::parse(damaged)) << c.name;
  }
}

TEST(ResourceFileDamage, FlippedBytesNeverCrash) {
  const Bytes valid = tools::writeResourceFile(sampleEntries());
  std::size_t accepted = 0;
  for (std::size_t at = 0; at < valid.size(); ++at) {
    for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
      Bytes damaged = valid;
      damaged[at] ^= mask;
      auto file = ResourceFile::parse(damaged);
      if (!file) continue;
      ++accepted;
      // Whatever was accepted must be fully readable (the sanitizers check the reads).
      for (const auto& e : file->entries()) {
        const auto data = file->read(e.type, e.id);
        ASSERT_TRUE(data.has_value());
        ASSERT_EQ(data->size(), getU32(damaged, e.block));
        volatile unsigned sum = 0;
        for (std::uint8_t byte : *data) sum = sum + byte;
      }
    }
  }
  // Flips in resource payloads and reserved fields are harmless, so some must be accepted.
  EXPECT_GT(accepted, 0u);
}

// ---- rescomp, the resource compiler, run as a separate process ----

struct RunResult {
  int status;
  std::string err;
};

RunResult runRescomp(const TempDir& dir, const std::filesystem::path& output, const std::filesystem::path& manifest) {
  const auto errPath = dir / "stderr.txt";
  const std::string cmd = std::string("'") + RESCOMP_PATH + "' '" + output.string() + "' '" + manifest.string() +
                          "' 2>'" + errPath.string() + "'";
  const int raw = std::system(cmd.c_str());
  std::ifstream in(errPath);
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

TEST(Rescomp, BuildsAFileTheReaderReadsBack) {
  TempDir dir;
  std::filesystem::create_directories(dir / "pics");
  writeText(dir / "pics" / "cat.png", "cat-bytes");
  writeText(dir / "beep.wav", "wav-bytes");
  writeText(dir / "words.txt", "cat\ndog\n");
  writeText(dir / "manifest.txt",
            "# pictures\n"
            "PICT\t128\tpics/cat.png\n"
            "\n"
            "snd \t-5\t" + (dir / "beep.wav").string() + "\n"  // absolute path, negative ID
            "TEXT\t128\twords.txt\r\n");
  const auto out = dir / "out.rsrc";
  const RunResult r = runRescomp(dir, out, dir / "manifest.txt");
  ASSERT_EQ(r.status, 0) << r.err;

  auto file = ResourceFile::open(out);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->count(), 3u);
  auto text = [&](std::uint32_t type, std::int16_t id) {
    auto d = file->read(type, id);
    return d ? std::string(d->begin(), d->end()) : std::string("<absent>");
  };
  EXPECT_EQ(text(fourCC("PICT"), 128), "cat-bytes");
  EXPECT_EQ(text(fourCC("snd "), -5), "wav-bytes");
  EXPECT_EQ(text(fourCC("TEXT"), 128), "cat\ndog\n");
}

TEST(Rescomp, BadManifestFailsWithLineAndLeavesNoOutput) {
  struct Case {
    const char* name;
    std::string secondLine;  // the first line is always valid
    bool prexisting;         // an older output exists and must survive
  };
  const Case cases[] = {
      {"missing file", "PICT\t129\tnot-there.png", false},
      {"type too short", "PIC\t129\tcat.png", false},
      {"type too long", "PICTS\t129\tcat.png", false},
      {"id out of range", "PICT\t40000\tcat.png", false},
      {"id not a number", "PICT\t12x\tcat.png", false},
      {"id missing", "PICT\t\tcat.png", false},
      {"too few fields", "PICT 129 cat.png", false},
      {"too many fields", "PICT\t129\tcat.png\textra", false},
      {"duplicate", "PICT\t128\tcat.png", false},
      {"error keeps an older output", "PICT\t128\tcat.png", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeText(dir / "cat.png", "cat-bytes");
    writeText(dir / "manifest.txt", "PICT\t128\tcat.png\n" + c.secondLine + "\n");
    const auto out = dir / "out.rsrc";
    if (c.prexisting) writeText(out, "old");
    const RunResult r = runRescomp(dir, out, dir / "manifest.txt");
    EXPECT_EQ(r.status, 1) << c.name;
    const std::string where = "rescomp: " + (dir / "manifest.txt").string() + ":2: ";
    EXPECT_EQ(r.err.rfind(where, 0), 0u) << c.name << ": " << r.err;
    if (c.prexisting) {
      std::ifstream in(out);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old") << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
    // Nothing else, such as a temporary file, is left behind.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename() != "stderr.txt";
    EXPECT_EQ(files, c.prexisting ? 3u : 2u) << c.name;
  }
}

TEST(Rescomp, UnreadableManifestOrWrongArgumentsFail) {
  TempDir dir;
  EXPECT_EQ(runRescomp(dir, dir / "out.rsrc", dir / "absent.txt").status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.rsrc"));
  const int raw = std::system((std::string("'") + RESCOMP_PATH + "' onlyone 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
}

}  // namespace
