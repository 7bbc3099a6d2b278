// Resource files made on the spot for tests, benchmarks and the fuzzer's seed
// corpus, so that no such file is stored in the repository.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ResourceLayout.h"
#include "ResourceWriter.h"

namespace testing_support {

// Entries shaped like the card picture file: 117 pictures at IDs 128..244 of
// `pictureSize` pseudo-random bytes each (the same bytes every run), and the
// marker text at "TEXT" 128.
inline std::vector<tools::ResourceEntry> cardFileEntries(std::size_t pictureSize) {
  std::mt19937 rng(12345);
  std::vector<tools::ResourceEntry> entries;
  for (int i = 0; i < 117; ++i) {
    std::vector<std::uint8_t> data(pictureSize);
    for (auto& b : data) b = std::uint8_t(rng());
    entries.push_back({fw::rsrc::kTypePicture, std::int16_t(128 + i), "", 0, std::move(data)});
  }
  const std::string marker = "QELVol1-9392909019032493992939922";
  entries.push_back({fw::rsrc::kTypeText, 128, "", 0, std::vector<std::uint8_t>(marker.begin(), marker.end())});
  return entries;
}

// A file whose map lets `types` types all point at one shared list of `refs`
// references (IDs 0 .. refs-1, each to the same empty resource). Every offset
// in it lies where the layout allows; only the sharing is wrong. With one type
// it is a sound file of `refs` resources; with 4,094 types and 2,729
// references it fills the map's 16-bit offsets and would claim 11 million
// resources from 65 KB.
inline std::vector<std::uint8_t> sharedReferenceListFile(std::uint32_t types, std::uint32_t refs) {
  using namespace fw::rsrc;
  std::vector<std::uint8_t> out;
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  const std::uint32_t dataLength = 4;  // one block: a length word of 0
  const std::uint32_t refListFromTypeList = 2 + types * kTypeEntrySize;
  const std::uint32_t nameListOffset = kMapHeaderSize + refListFromTypeList + refs * kRefEntrySize;
  const std::uint32_t mapLength = nameListOffset;  // no names
  const std::uint32_t mapOffset = kHeaderSize + dataLength;
  for (int copy = 0; copy < 2; ++copy) {  // the header, then its copy at the start of the map
    if (copy == 1) put(0, 4);             // the data area's one block
    put(kHeaderSize, 4);
    put(mapOffset, 4);
    put(dataLength, 4);
    put(mapLength, 4);
  }
  put(0, 4);  // handle
  put(0, 2);  // file reference
  put(0, 2);  // attributes
  put(kMapHeaderSize, 2);
  put(nameListOffset, 2);
  put(types - 1, 2);
  for (std::uint32_t t = 0; t < types; ++t) {
    put(0x41000000u + t, 4);  // a distinct type code each
    put(refs - 1, 2);
    put(refListFromTypeList, 2);
  }
  for (std::uint32_t r = 0; r < refs; ++r) {
    put(r, 2);       // ID
    put(kNoName, 2);
    put(0, 1);       // attributes
    put(0, 3);       // the one block
    put(0, 4);       // handle
  }
  return out;
}

// A file with one text resource (ID 128, empty) whose name lies as far into
// the map as the map's 16-bit offsets can reach: the name list at 0xFFFF, the
// name at 0xFFFE inside it, 255 bytes long. So its map needs every one of the
// kMaxMapReach bytes a map can address; the map's length field says
// `mapLength` (at least kMaxMapReach) and the file holds that many map bytes,
// the ones past the reach all zero.
inline std::vector<std::uint8_t> farNameFile(std::uint32_t mapLength = fw::rsrc::kMaxMapReach) {
  using namespace fw::rsrc;
  std::vector<std::uint8_t> out;
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  const std::uint32_t dataLength = 4;  // one block: a length word of 0
  const std::uint32_t mapOffset = kHeaderSize + dataLength;
  const std::uint32_t nameListOffset = 0xFFFF;
  const std::uint16_t nameOffset = 0xFFFE;  // 0xFFFF means "no name"
  put(kHeaderSize, 4);
  put(mapOffset, 4);
  put(dataLength, 4);
  put(mapLength, 4);
  put(0, 4);               // the data area's one block
  out.resize(out.size() + 16 + 4 + 2 + 2, 0);  // map: header copy, handle, file reference, attributes
  put(kMapHeaderSize, 2);  // the type list right after the map header
  put(nameListOffset, 2);
  put(0, 2);               // one type
  put(kTypeText, 4);
  put(0, 2);                   // one resource
  put(2 + kTypeEntrySize, 2);  // its reference list right after the type list
  put(128, 2);                 // ID
  put(nameOffset, 2);
  put(0, 1);  // attributes
  put(0, 3);  // the one block
  put(0, 4);  // handle
  out.resize(mapOffset + nameListOffset + nameOffset, 0);
  put(255, 1);
  out.resize(out.size() + 255, 'n');
  out.resize(std::size_t(mapOffset) + mapLength, 0);
  return out;
}

}  // namespace testing_support
