// Read-only access to a resource file (layout in ResourceLayout.h).
//
// open() opens the file, takes its size with fstat (it must be a regular file
// of at most kMaxFileSize bytes), reads the 16-byte header and then the map,
// but the map only as far as its 16-bit offsets can reach (kMaxMapReach),
// whatever length the header declares. It checks the header and the
// map and refuses the file when either is damaged: an area outside the file or
// overlapping the other, an offset pointing past the map's bytes, a reference
// list that leaves the reference area or shares bytes with another type's, a
// name running past the map, a resource whose length word lies outside the
// data area, or the same type and ID twice. Every reference takes its own room
// in the map, so the work done for a file never grows faster than its size.
// The file stays open. A resource's length is checked, and its bytes read,
// only when that resource is asked for: a length that runs past the data area,
// or a read that comes up short because the file has shrunk since, makes only
// that resource missing; the others are still read. The file is never mapped
// into memory: a mapped file that another program truncates would bring the
// game down on the next access.
//
// parse() does the same checks over bytes in memory. As it has every byte at
// hand, it also checks every resource's length at once, and one length that
// runs past the data area refuses the whole file; a parsed file then reads
// each resource without further checks.
//
// After either, lookups are a binary search in a small sorted index.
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

  // Parses the bytes; std::nullopt when the header, the map or any resource's
  // length is damaged.
  static std::optional<ResourceFile> parse(std::vector<std::uint8_t> bytes);
  // Opens a file and checks its header and map; std::nullopt when it cannot
  // be read, is too large, or its header or map is damaged.
  static std::optional<ResourceFile> open(const std::filesystem::path& path);

  ResourceFile(ResourceFile&& other) noexcept;
  ResourceFile& operator=(ResourceFile&& other) noexcept;
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;
  ~ResourceFile();

  // A copy of the data of the resource of that type and ID; std::nullopt when
  // absent, or, for an opened file, when its length runs past the data area
  // or the file no longer holds it.
  std::optional<std::vector<std::uint8_t>> read(std::uint32_t type, std::int16_t id) const;
  // Whether the file lists a resource of that type and ID, readable or not.
  bool contains(std::uint32_t type, std::int16_t id) const { return find(type, id) != nullptr; }
  // Whether the file lists it and its length fits the data area: what read()
  // checks before it reads, without reading the data.
  bool readable(std::uint32_t type, std::int16_t id) const;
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
  const Entry* find(std::uint32_t type, std::int16_t id) const;
  // The length of the entry's data; std::nullopt when it runs past the data
  // area or, for an opened file, its length word can no longer be read.
  std::optional<std::uint32_t> lengthOf(const Entry& entry) const;

  ResourceFile(std::vector<std::uint8_t> owned, int fd, std::uint64_t dataEnd, std::vector<Entry> index)
      : owned_(std::move(owned)), fd_(fd), dataEnd_(dataEnd), index_(std::move(index)) {}

  std::vector<std::uint8_t> owned_;  // the bytes, for a parsed file
  int fd_ = -1;                      // the open file, for an opened one
  std::uint64_t dataEnd_ = 0;        // where the data area ends: no resource reaches past it
  std::vector<Entry> index_;
};

}  // namespace fw
