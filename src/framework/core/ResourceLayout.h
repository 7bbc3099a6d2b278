// The on-disk layout of a classic resource file, shared by the reader in the
// framework and the writer in tools/. All integers are big-endian.
//
//   header (16 bytes):  u32 dataOffset, u32 mapOffset, u32 dataLength, u32 mapLength
//   data area:          per resource: u32 length, then that many bytes
//   map:
//     +0   16 bytes      copy of the header (may be zero)
//     +16  u32           reserved (next map handle)
//     +20  u16           reserved (file reference number)
//     +22  u16           map attributes
//     +24  u16           offset from map start to the type list
//     +26  u16           offset from map start to the name list
//     type list:         u16 (number of types - 1), then per type:
//                        u32 type code, u16 (number of resources - 1),
//                        u16 offset from type-list start to its reference list
//     reference lists:   one per type, between the type list and the name list, each
//                        in bytes of its own (lists of two types never overlap);
//                        per resource (12 bytes): i16 id, u16 name offset (0xFFFF: none),
//                        u8 attributes, u24 data offset from the data area start,
//                        u32 reserved (handle)
//     name list:         per name: u8 length, then the bytes
#pragma once

#include <cstdint>
#include <string_view>

namespace fw::rsrc {

inline constexpr std::uint32_t kHeaderSize = 16;
inline constexpr std::uint32_t kMapHeaderSize = 28;  // header copy, handle, refnum, attrs, two offsets
inline constexpr std::uint32_t kTypeEntrySize = 8;
inline constexpr std::uint32_t kRefEntrySize = 12;
inline constexpr std::uint16_t kNoName = 0xFFFF;
inline constexpr std::uint32_t kMaxDataOffset = 0xFFFFFF;  // data offsets are 24-bit
// The furthest a map's offsets can reach, counted from the map's start. The
// farthest thing a map can point at is a name: the name list starts at most
// 0xFFFF bytes in, a name at most 0xFFFE bytes into it (0xFFFF is "no name"),
// and a name takes its length byte plus up to 255 bytes. Everything else lies
// nearer: the type list's offset is 16-bit too, and a type list that runs past
// the name list leaves no room for the reference lists, which end at or before
// the name list. So no byte of a map past this point can ever be used.
inline constexpr std::uint32_t kMaxMapReach = 0xFFFF + 0xFFFE + 1 + 255;

// A four-character type code, as the classic layout stores it.
constexpr std::uint32_t fourCC(std::string_view s) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// The resource types this system uses. Pictures hold PNG data, sounds WAV data.
inline constexpr std::uint32_t kTypeText = fourCC("TEXT");
inline constexpr std::uint32_t kTypePicture = fourCC("PICT");
inline constexpr std::uint32_t kTypeSound = fourCC("snd ");

}  // namespace fw::rsrc
