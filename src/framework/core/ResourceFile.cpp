#include "ResourceFile.h"

#include <cerrno>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ResourceLayout.h"

namespace fw {
namespace {

// Big-endian reads. All callers have already checked that the
// field lies inside the buffer; the helpers only assemble the bytes.
std::uint16_t readU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((std::uint16_t(p[0]) << 8) | std::uint16_t(p[1]));
}
std::uint32_t readU24(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2]);
}
std::uint32_t readU32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

// Is [offset, offset + length) inside [0, size)? Done in 64 bits so that no
// sum of two 32-bit fields can wrap around.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

struct Header {
  std::uint32_t dataOffset, mapOffset, dataLength, mapLength;
};

// The file header: both areas lie after it, inside the file, and do not overlap.
std::optional<Header> checkHeader(const std::uint8_t* bytes, std::uint64_t size) {
  using namespace rsrc;
  const Header h{readU32(bytes + 0), readU32(bytes + 4), readU32(bytes + 8), readU32(bytes + 12)};
  if (h.dataOffset < kHeaderSize || h.mapOffset < kHeaderSize) return std::nullopt;
  if (!fits(h.dataOffset, h.dataLength, size) || !fits(h.mapOffset, h.mapLength, size)) return std::nullopt;
  if (h.dataLength != 0 && std::uint64_t(h.mapOffset) < std::uint64_t(h.dataOffset) + h.dataLength &&
      std::uint64_t(h.dataOffset) < std::uint64_t(h.mapOffset) + h.mapLength) {
    return std::nullopt;
  }
  if (h.mapLength < kMapHeaderSize) return std::nullopt;
  return h;
}

// How much of a map is ever looked at: its declared length, but no further
// than its 16-bit offsets can reach. A map that says it is longer has nothing
// usable past that point, so those bytes are neither read nor kept.
std::uint32_t usableMapLength(const Header& h) { return std::min(h.mapLength, rsrc::kMaxMapReach); }

// Checks the map (usableMapLength(h) bytes at `map`) and builds the sorted
// index, or returns nullopt. Every reference takes its own 12 bytes of the
// reference area: lists of different types may neither overlap nor leave it.
// So the index can never hold more entries than the map has room for, and the
// work here is bounded by the map's size whatever its bytes say. An offset
// that points past the map's usable bytes makes the map damaged.
std::optional<std::vector<ResourceFile::Entry>> indexMap(const Header& h, const std::uint8_t* map) {
  using namespace rsrc;
  const std::uint32_t mapLength = usableMapLength(h);
  const std::uint32_t typeListOffset = readU16(map + 24);
  const std::uint32_t nameListOffset = readU16(map + 26);
  if (typeListOffset < kMapHeaderSize || !fits(typeListOffset, 2, mapLength)) return std::nullopt;
  if (nameListOffset > mapLength) return std::nullopt;

  // Type list. The stored count is "number of types - 1"; all ones means none.
  const std::uint8_t* typeList = map + typeListOffset;
  const std::uint16_t storedTypeCount = readU16(typeList);
  const std::uint32_t typeCount = storedTypeCount == 0xFFFF ? 0u : std::uint32_t(storedTypeCount) + 1;
  const std::uint64_t typeListEnd = std::uint64_t(typeListOffset) + 2 + std::uint64_t(typeCount) * kTypeEntrySize;
  if (typeListEnd > mapLength) return std::nullopt;

  // The reference area lies between the end of the type list and the name
  // list. First pass: each type's list must lie inside it and claim bytes
  // that no other list has claimed.
  const std::uint64_t refAreaSize = nameListOffset > typeListEnd ? nameListOffset - typeListEnd : 0;
  std::vector<std::uint8_t> claimed(static_cast<std::size_t>(refAreaSize), 0);
  std::uint64_t total = 0;
  for (std::uint32_t t = 0; t < typeCount; ++t) {
    const std::uint8_t* entry = typeList + 2 + t * kTypeEntrySize;
    const std::uint64_t refCount = std::uint64_t(readU16(entry + 4)) + 1;
    const std::uint64_t refStart = std::uint64_t(typeListOffset) + readU16(entry + 6);
    const std::uint64_t refBytes = refCount * kRefEntrySize;
    if (refStart < typeListEnd || refStart + refBytes > nameListOffset) return std::nullopt;
    const auto first = claimed.begin() + std::ptrdiff_t(refStart - typeListEnd);
    const auto last = first + std::ptrdiff_t(refBytes);
    if (std::find(first, last, std::uint8_t(1)) != last) return std::nullopt;  // shared with another type
    std::fill(first, last, std::uint8_t(1));
    total += refCount;
  }

  std::vector<ResourceFile::Entry> index;
  index.reserve(static_cast<std::size_t>(total));
  for (std::uint32_t t = 0; t < typeCount; ++t) {
    const std::uint8_t* entry = typeList + 2 + t * kTypeEntrySize;
    const std::uint32_t type = readU32(entry);
    const std::uint32_t refCount = std::uint32_t(readU16(entry + 4)) + 1;
    const std::uint8_t* ref = typeList + readU16(entry + 6);
    for (std::uint32_t r = 0; r < refCount; ++r, ref += kRefEntrySize) {
      const auto id = static_cast<std::int16_t>(readU16(ref));
      const std::uint16_t nameOffset = readU16(ref + 2);
      const std::uint32_t blockOffset = readU24(ref + 5);

      if (nameOffset != kNoName) {
        const std::uint64_t nameAt = std::uint64_t(nameListOffset) + nameOffset;
        if (nameAt >= mapLength) return std::nullopt;
        if (!fits(nameAt + 1, map[nameAt], mapLength)) return std::nullopt;
      }
      // The block's length word must lie in the data area; the length itself
      // is checked when the data is read.
      if (!fits(blockOffset, 4, h.dataLength)) return std::nullopt;
      index.push_back({type, id, std::uint64_t(h.dataOffset) + blockOffset});
    }
  }

  std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) {
    return a.type != b.type ? a.type < b.type : a.id < b.id;
  });
  // The same (type, ID) twice makes lookups ambiguous: refuse the file.
  const auto dup = std::adjacent_find(index.begin(), index.end(), [](const auto& a, const auto& b) {
    return a.type == b.type && a.id == b.id;
  });
  if (dup != index.end()) return std::nullopt;
  return index;
}

// The length of a block whose length word is `lengthWord`, when its data
// lies inside the data area (which ends at dataEnd); nullopt otherwise.
std::optional<std::uint32_t> blockLength(std::uint64_t block, const std::uint8_t* lengthWord, std::uint64_t dataEnd) {
  const std::uint32_t length = readU32(lengthWord);
  if (!fits(block + 4, length, dataEnd)) return std::nullopt;
  return length;
}

bool readFully(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file is shorter than it was
    out += got;
    offset += std::uint64_t(got);
    n -= std::size_t(got);
  }
  return true;
}

}  // namespace

std::optional<ResourceFile> ResourceFile::parse(std::vector<std::uint8_t> bytes) {
  if (bytes.size() < rsrc::kHeaderSize) return std::nullopt;
  const auto header = checkHeader(bytes.data(), bytes.size());
  if (!header) return std::nullopt;
  auto index = indexMap(*header, bytes.data() + header->mapOffset);
  if (!index) return std::nullopt;
  // The bytes are all here, so every block's length is checked now and a
  // parsed file is refused as a whole when one does not fit.
  const std::uint64_t dataEnd = std::uint64_t(header->dataOffset) + header->dataLength;
  for (const Entry& e : *index) {
    if (!blockLength(e.block, bytes.data() + std::ptrdiff_t(e.block), dataEnd)) return std::nullopt;
  }
  return ResourceFile(std::move(bytes), -1, dataEnd, std::move(*index));
}

std::optional<ResourceFile> ResourceFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The same few system calls whatever the file holds: its size, one read
  // for the header and one for the part of the map its offsets can reach.
  std::optional<std::vector<Entry>> index;
  std::optional<Header> header;
  struct stat st {};
  std::uint8_t headerBytes[rsrc::kHeaderSize];
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      std::uintmax_t(st.st_size) <= kMaxFileSize && std::uint64_t(st.st_size) >= rsrc::kHeaderSize &&
      readFully(fd, 0, headerBytes, sizeof headerBytes)) {
    header = checkHeader(headerBytes, std::uint64_t(st.st_size));
  }
  if (header) {
    std::vector<std::uint8_t> map(usableMapLength(*header));
    if (readFully(fd, header->mapOffset, map.data(), map.size())) index = indexMap(*header, map.data());
  }
  if (!index) {
    ::close(fd);
    return std::nullopt;
  }
  return ResourceFile({}, fd, std::uint64_t(header->dataOffset) + header->dataLength, std::move(*index));
}

ResourceFile::ResourceFile(ResourceFile&& other) noexcept
    : owned_(std::move(other.owned_)),
      fd_(std::exchange(other.fd_, -1)),
      dataEnd_(other.dataEnd_),
      index_(std::move(other.index_)) {}

ResourceFile& ResourceFile::operator=(ResourceFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    owned_ = std::move(other.owned_);
    fd_ = std::exchange(other.fd_, -1);
    dataEnd_ = other.dataEnd_;
    index_ = std::move(other.index_);
  }
  return *this;
}

ResourceFile::~ResourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

const ResourceFile::Entry* ResourceFile::find(std::uint32_t type, std::int16_t id) const {
  const auto it = std::lower_bound(index_.begin(), index_.end(), std::pair{type, id},
                                   [](const Entry& e, const std::pair<std::uint32_t, std::int16_t>& key) {
                                     return e.type != key.first ? e.type < key.first : e.id < key.second;
                                   });
  if (it == index_.end() || it->type != type || it->id != id) return nullptr;
  return &*it;
}

std::optional<std::uint32_t> ResourceFile::lengthOf(const Entry& entry) const {
  // Checked by parse().
  if (fd_ < 0) return readU32(owned_.data() + std::ptrdiff_t(entry.block));
  // An opened file: the length word is read and checked now. A length that
  // does not fit the data area, or a file that has become shorter since it
  // was opened, makes only this resource missing.
  std::uint8_t lengthWord[4];
  if (!readFully(fd_, entry.block, lengthWord, sizeof lengthWord)) return std::nullopt;
  return blockLength(entry.block, lengthWord, dataEnd_);
}

bool ResourceFile::readable(std::uint32_t type, std::int16_t id) const {
  const Entry* it = find(type, id);
  return it && lengthOf(*it);
}

std::optional<std::vector<std::uint8_t>> ResourceFile::read(std::uint32_t type, std::int16_t id) const {
  const Entry* it = find(type, id);
  if (!it) return std::nullopt;
  const auto length = lengthOf(*it);
  if (!length) return std::nullopt;
  if (fd_ < 0) {
    const std::uint8_t* block = owned_.data() + std::ptrdiff_t(it->block);
    return std::vector<std::uint8_t>(block + 4, block + 4 + *length);
  }
  std::vector<std::uint8_t> data(*length);
  if (!readFully(fd_, it->block + 4, data.data(), data.size())) return std::nullopt;
  return data;
}

}  // namespace fw
