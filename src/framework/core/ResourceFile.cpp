#include "ResourceFile.h"

#include <cerrno>

#include <algorithm>
#include <functional>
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

// Validates the whole file and builds the sorted index, or returns nullopt.
// Reads n bytes at an offset of the file being checked; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n)>;

// Validates the whole file and builds the sorted index, or returns nullopt.
std::optional<std::vector<ResourceFile::Entry>> buildIndex(std::uint64_t size, const ReadAt& readAt) {
  using namespace rsrc;
  if (size < kHeaderSize) return std::nullopt;
  std::uint8_t header[kHeaderSize];
  if (!readAt(0, header, kHeaderSize)) return std::nullopt;

  const std::uint32_t dataOffset = readU32(header + 0);
  const std::uint32_t mapOffset = readU32(header + 4);
  const std::uint32_t dataLength = readU32(header + 8);
  const std::uint32_t mapLength = readU32(header + 12);

  // Both areas lie after the header, inside the file, and do not overlap.
  if (dataOffset < kHeaderSize || mapOffset < kHeaderSize) return std::nullopt;
  if (!fits(dataOffset, dataLength, size) || !fits(mapOffset, mapLength, size)) return std::nullopt;
  if (dataLength != 0 && std::uint64_t(mapOffset) < std::uint64_t(dataOffset) + dataLength &&
      std::uint64_t(dataOffset) < std::uint64_t(mapOffset) + mapLength) {
    return std::nullopt;
  }

  // Map header. The map is read whole: it lies inside the file, so its size
  // is bounded by the file's.
  if (mapLength < kMapHeaderSize) return std::nullopt;
  std::vector<std::uint8_t> mapBytes(mapLength);
  if (!readAt(mapOffset, mapBytes.data(), mapLength)) return std::nullopt;
  const std::uint8_t* map = mapBytes.data();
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

  // First pass: check every reference list and count the resources, so the
  // index is allocated once and its size is bounded by the map's size.
  std::uint64_t total = 0;
  for (std::uint32_t t = 0; t < typeCount; ++t) {
    const std::uint8_t* entry = typeList + 2 + t * kTypeEntrySize;
    const std::uint64_t refCount = std::uint64_t(readU16(entry + 4)) + 1;
    const std::uint64_t refStart = std::uint64_t(typeListOffset) + readU16(entry + 6);
    // Reference lists sit after the type list and before the name list.
    if (refStart < typeListEnd) return std::nullopt;
    if (refStart + refCount * kRefEntrySize > nameListOffset) return std::nullopt;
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

      if (!fits(blockOffset, 4, dataLength)) return std::nullopt;
      std::uint8_t lengthWord[4];
      if (!readAt(std::uint64_t(dataOffset) + blockOffset, lengthWord, 4)) return std::nullopt;
      const std::uint32_t length = readU32(lengthWord);
      if (!fits(std::uint64_t(blockOffset) + 4, length, dataLength)) return std::nullopt;

      index.push_back({type, id, dataOffset + blockOffset + 4, length});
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
  const ReadAt fromMemory = [&bytes](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    if (!fits(offset, n, bytes.size())) return false;
    std::copy_n(bytes.begin() + std::ptrdiff_t(offset), n, out);
    return true;
  };
  auto index = buildIndex(bytes.size(), fromMemory);
  if (!index) return std::nullopt;
  return ResourceFile(std::move(bytes), -1, std::move(*index));
}

std::optional<ResourceFile> ResourceFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
                      std::uintmax_t(st.st_size) <= kMaxFileSize;
  std::optional<std::vector<Entry>> index;
  if (usable) {
    const ReadAt fromFile = [fd](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
      return readFully(fd, offset, out, n);
    };
    index = buildIndex(std::uint64_t(st.st_size), fromFile);
  }
  if (!index) {
    ::close(fd);
    return std::nullopt;
  }
  return ResourceFile({}, fd, std::move(*index));
}

ResourceFile::ResourceFile(ResourceFile&& other) noexcept
    : owned_(std::move(other.owned_)), fd_(std::exchange(other.fd_, -1)), index_(std::move(other.index_)) {}

ResourceFile& ResourceFile::operator=(ResourceFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    owned_ = std::move(other.owned_);
    fd_ = std::exchange(other.fd_, -1);
    index_ = std::move(other.index_);
  }
  return *this;
}

ResourceFile::~ResourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<std::uint8_t>> ResourceFile::read(std::uint32_t type, std::int16_t id) const {
  const auto it = std::lower_bound(index_.begin(), index_.end(), std::pair{type, id},
                                   [](const Entry& e, const std::pair<std::uint32_t, std::int16_t>& key) {
                                     return e.type != key.first ? e.type < key.first : e.id < key.second;
                                   });
  if (it == index_.end() || it->type != type || it->id != id) return std::nullopt;
  std::vector<std::uint8_t> data(it->dataLength);
  if (fd_ >= 0) {
    if (!readFully(fd_, it->dataStart, data.data(), data.size())) return std::nullopt;
  } else {
    std::copy_n(owned_.begin() + std::ptrdiff_t(it->dataStart), data.size(), data.begin());
  }
  return data;
}

}  // namespace fw
