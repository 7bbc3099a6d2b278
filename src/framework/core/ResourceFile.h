// Read-only access to a resource file (layout in ResourceLayout.h).
//
// The whole file is checked once, when it is opened or parsed: every offset
// and length is tested against the bytes that are really there, so a damaged
// or hostile file is refused as a whole instead of yielding some of its
// resources. After that, lookups are a binary search in a small sorted index.
//
// open() reads only the header, the map and each resource's length word, and
// keeps the file open; a resource's data is read when it is asked for. The
// file is never mapped into memory: a mapped file that another program
// truncates would bring the game down on the next access, whereas a read
// that comes up short only makes that one resource missing.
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
    std::uint32_t dataStart;  // absolute offset of the first data byte in the file
    std::uint32_t dataLength;
  };
  // All resources, sorted by type then ID.
  std::span<const Entry> entries() const { return index_; }

 private:
  ResourceFile(std::vector<std::uint8_t> owned, int fd, std::vector<Entry> index)
      : owned_(std::move(owned)), fd_(fd), index_(std::move(index)) {}

  std::vector<std::uint8_t> owned_;  // the bytes, for a parsed file
  int fd_ = -1;                      // the open file, for an opened one
  std::vector<Entry> index_;
};

}  // namespace fw
