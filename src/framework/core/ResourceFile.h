// Read-only access to a resource file (layout in ResourceLayout.h).
//
// The header and the map are checked once, when the file is opened or parsed:
// every offset is tested against the bytes that are really there, and every
// reference must take its own room in the map, so a damaged or hostile file is
// refused as a whole instead of yielding some of its resources, and the work
// done for a file never grows faster than its size. After that, lookups are a
// binary search in a small sorted index.
//
// open() reads only the header and the map, and keeps the file open; a
// resource's length and data are read, and its length checked against the
// data area, when it is asked for. The file is never mapped into memory: a
// mapped file that another program truncates would bring the game down on the
// next access, whereas a read that comes up short only makes that one
// resource missing. parse() has all the bytes at hand and checks every
// resource's length at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace fw {

class ResourceFile {
 public:
  // Files larger than this are refused by open(); no resource file of this
  // program comes near it, so a bigger file is a wrong file.
  static constexpr std::uintmax_t kMaxFileSize = 64u * 1024u * 1024u;

  // Parses the bytes; std::nullopt when they are not a whole, consistent resource file.
  static std::optional<ResourceFile> parse(std::vector<std::uint8_t> bytes);
  // Opens and checks a file; std::nullopt when it cannot be read or is not a
  // whole, consistent resource file.
  static std::optional<ResourceFile> open(const std::filesystem::path& path);

  ResourceFile(ResourceFile&& other) noexcept;
  ResourceFile& operator=(ResourceFile&& other) noexcept;
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;
  ~ResourceFile();

  // A copy of the data of the resource of that type and ID; std::nullopt when
  // absent (or when the file no longer holds it).
  std::optional<std::vector<std::uint8_t>> read(std::uint32_t type, std::int16_t id) const;
  std::size_t count() const { return index_.size(); }

  // One resource as the index knows it; lets callers (tools, tests) list the
  // contents without knowing the layout.
  struct Entry {
    std::uint32_t type;
    std::int16_t id;
    std::uint64_t block;  // absolute offset of the resource's length word in the file
  };
  // All resources, sorted by type then ID.
  std::span<const Entry> entries() const { return index_; }

 private:
  ResourceFile(std::vector<std::uint8_t> owned, int fd, std::uint64_t dataEnd, std::vector<Entry> index)
      : owned_(std::move(owned)), fd_(fd), dataEnd_(dataEnd), index_(std::move(index)) {}

  std::vector<std::uint8_t> owned_;  // the bytes, for a parsed file
  int fd_ = -1;                      // the open file, for an opened one
  std::uint64_t dataEnd_ = 0;        // where the data area ends: no resource reaches past it
  std::vector<Entry> index_;
};

}  // namespace fw
