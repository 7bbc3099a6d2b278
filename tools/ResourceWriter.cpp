/*
 * Turns a list of resource entries into the bytes of a resource file and can store them on disk
 * through a temporary file and a rename. writeResourceFile sorts pointers to the entries by type,
 * then by ID, and rejects duplicates. It then lays out a header, a data area and a map. The map
 * holds a type list, one reference entry per resource and a name list. The header is filled in
 * last, because the map offset and the area lengths are known only after both areas are built.
 * writeResourceFileTo builds the whole image in memory before it touches the file system, so a
 * layout error writes nothing.
 */
#include "ResourceWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "ResourceLayout.h"

namespace tools {
namespace {

// Big-endian, and only the low 16 bits are kept: 0x12345 becomes the bytes 0x23 0x45.
void putU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}
// Bits above 24 are dropped, so callers must keep data offsets within kMaxDataOffset.
void putU24(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 16));
  putU16(out, v);
}
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  putU16(out, v >> 16);
  putU16(out, v);
}
// Overwrites four bytes that already exist, so `out` must hold at least at + 4 bytes; it is used
// to patch the header once the layout is known.
void setU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v >> 24);
  out[at + 1] = std::uint8_t(v >> 16);
  out[at + 2] = std::uint8_t(v >> 8);
  out[at + 3] = std::uint8_t(v);
}

// Shows a type code in error messages, with each non-printable byte replaced by '?'.
std::string typeName(std::uint32_t type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((type >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

std::string describe(const ResourceEntry& e) {
  return "'" + typeName(e.type) + "' " + std::to_string(e.id);
}

// Map offsets are 16 bits wide.
std::uint16_t mapOffset16(std::size_t value, const char* what) {
  // Throws rather than truncating, since 0x10000 would silently wrap to 0.
  if (value > 0xFFFF) throw std::invalid_argument(std::string("resource map too large: ") + what);
  return std::uint16_t(value);
}

}  // namespace

std::vector<std::uint8_t> writeResourceFile(const std::vector<ResourceEntry>& entries) {
  using namespace fw::rsrc;

  // Sorted by type, then ID: grouping by type falls out of it and the output
  // does not depend on the order of the manifest.
  std::vector<const ResourceEntry*> sorted;
  sorted.reserve(entries.size());
  for (const auto& e : entries) sorted.push_back(&e);
  // Sorts pointers so the entries are not copied; entries with equal type and ID end up next to
  // each other for the check below.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ResourceEntry* a, const ResourceEntry* b) {
    return a->type != b->type ? a->type < b->type : a->id < b->id;
  });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i]->type == sorted[i - 1]->type && sorted[i]->id == sorted[i - 1]->id) {
      throw std::invalid_argument("duplicate resource " + describe(*sorted[i]));
    }
  }

  std::vector<std::uint8_t> out(kHeaderSize, 0);

  // Data area: per resource its length, then its bytes.
  const std::size_t dataOffset = kHeaderSize;
  std::vector<std::uint32_t> blockOffsets;
  blockOffsets.reserve(sorted.size());
  std::size_t dataBytes = 0;
  // The total is computed first so `out` grows only once while the data is copied in.
  for (const ResourceEntry* e : sorted) dataBytes += 4 + e->data.size();
  out.reserve(kHeaderSize + dataBytes);
  for (const ResourceEntry* e : sorted) {
    // The offset is relative to the start of the data area. With data sizes 10 and 3, the two
    // blocks start at 0 and 14, because each block carries a 4-byte length.
    const std::size_t offset = out.size() - dataOffset;
    // Only the start is checked, so a block may begin at kMaxDataOffset and run past it.
    if (offset > kMaxDataOffset) {
      throw std::invalid_argument("resource " + describe(*e) + " would start beyond the 24-bit data offset limit");
    }
    if (e->data.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::invalid_argument("resource " + describe(*e) + " is too large");
    }
    blockOffsets.push_back(std::uint32_t(offset));
    putU32(out, std::uint32_t(e->data.size()));
    out.insert(out.end(), e->data.begin(), e->data.end());
  }
  const std::size_t dataLength = out.size() - dataOffset;

  // Types in order, with the index of their first resource in `sorted`.
  std::vector<std::size_t> typeStarts;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // Records where each type group begins; the types A, A, B give the starts 0 and 2.
    if (i == 0 || sorted[i]->type != sorted[i - 1]->type) typeStarts.push_back(i);
  }
  const std::size_t typeCount = typeStarts.size();

  // The map.
  const std::size_t mapOffset = out.size();
  std::vector<std::uint8_t> map;
  map.resize(kMapHeaderSize - 4, 0);  // header copy, handle, file ref, attributes: filled below / zero
  const std::size_t typeListOffset = kMapHeaderSize;
  // The reference lists follow the 2-byte type count and the type entries, and the name list
  // follows every reference entry.
  const std::size_t refListsOffset = typeListOffset + 2 + typeCount * kTypeEntrySize;
  const std::size_t nameListOffset = refListsOffset + sorted.size() * kRefEntrySize;
  putU16(map, mapOffset16(typeListOffset, "type list"));
  putU16(map, mapOffset16(nameListOffset, "name list"));

  // Type list; the count is stored minus one, so no types is all ones.
  putU16(map, typeCount == 0 ? 0xFFFF : std::uint32_t(typeCount - 1));
  for (std::size_t t = 0; t < typeCount; ++t) {
    const std::size_t first = typeStarts[t];
    // `last` is one past the group, and the count is stored minus one: a type with 3 resources
    // stores 2.
    const std::size_t last = t + 1 < typeCount ? typeStarts[t + 1] : sorted.size();
    putU32(map, sorted[first]->type);
    putU16(map, std::uint32_t(last - first - 1));  // at most 65536 distinct IDs, so this fits
    // This offset counts from the type list, not from the start of the map.
    putU16(map, mapOffset16(refListsOffset + first * kRefEntrySize - typeListOffset, "reference list"));
  }

  // Reference lists, then the name list.
  std::vector<std::uint8_t> names;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const ResourceEntry& e = *sorted[i];
    // The int16 ID is written as two's complement, so -1 becomes 0xFFFF.
    putU16(map, std::uint16_t(e.id));
    if (e.name.empty()) {
      putU16(map, kNoName);
    } else {
      if (e.name.size() > 255) throw std::invalid_argument("name of resource " + describe(e) + " is longer than 255 bytes");
      // Name offsets must stay below kNoName, because that value marks a resource without a name.
      if (names.size() >= kNoName) throw std::invalid_argument("resource map too large: name list");
      putU16(map, std::uint32_t(names.size()));
      names.push_back(std::uint8_t(e.name.size()));
      names.insert(names.end(), e.name.begin(), e.name.end());
    }
    map.push_back(e.attributes);
    // Each reference entry is the ID, the name offset, the attributes, the 24-bit data offset and
    // four zero bytes.
    putU24(map, blockOffsets[i]);
    putU32(map, 0);
  }
  map.insert(map.end(), names.begin(), names.end());

  // Header, and its copy at the start of the map.
  setU32(out, 0, std::uint32_t(dataOffset));
  setU32(out, 4, std::uint32_t(mapOffset));
  setU32(out, 8, std::uint32_t(dataLength));
  setU32(out, 12, std::uint32_t(map.size()));
  // Copies the finished header into the space reserved at the start of the map.
  std::copy(out.begin(), out.begin() + kHeaderSize, map.begin());
  if (mapOffset + map.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::invalid_argument("resource file too large");
  }
  out.insert(out.end(), map.begin(), map.end());
  return out;
}

void writeResourceFileTo(const std::filesystem::path& path, const std::vector<ResourceEntry>& entries) {
  const std::vector<std::uint8_t> bytes = writeResourceFile(entries);

  // A unique name in the same folder, so the rename stays on one file system.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path tmp = path;
  // The process ID and the counter keep temporary names apart across processes and across
  // concurrent calls in one process.
  tmp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);

  // Removes the temporary file before throwing, so `path` keeps its previous contents.
  auto fail = [&](const std::string& what, int err) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw std::runtime_error("cannot write " + path.string() + ": " + what + ": " + std::strerror(err));
  };

  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) fail("cannot create " + tmp.string(), errno);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    const int err = errno;
    std::fclose(f);
    fail("write failed", err);
  }
  // Forces the bytes to disk before the rename, so the new name never points at data that has not
  // been written yet.
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) {
    const int err = errno;
    std::fclose(f);
    fail("flush failed", err);
  }
  if (std::fclose(f) != 0) fail("close failed", errno);

  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) fail("cannot rename " + tmp.string(), ec.value());
}

}  // namespace tools
