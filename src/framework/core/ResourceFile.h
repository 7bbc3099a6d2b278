// Read-only access to a resource file (layout in ResourceLayout.h).
//
// The whole file is checked once, when it is parsed: every offset and length
// is tested against the bytes that are really there, so a damaged or hostile
// file is refused as a whole instead of yielding some of its resources.
// After that, lookups are a binary search in a small sorted index.
//
// open() reads the whole file into memory rather than mapping it: a mapped
// file that another program truncates would bring the game down on the next
// access, and a resource fork may stay open for the whole run.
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
  // Reads and parses a file; std::nullopt when it cannot be read or is not a
  // whole, consistent resource file.
  static std::optional<ResourceFile> open(const std::filesystem::path& path);

  // The data of the resource of that type and ID, or std::nullopt when absent.
  // The span stays valid as long as this object lives (moving it keeps it valid).
  std::optional<std::span<const std::uint8_t>> find(std::uint32_t type, std::int16_t id) const;
  std::size_t count() const { return index_.size(); }

  // The whole file's bytes.
  std::span<const std::uint8_t> bytes() const { return view_; }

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
  ResourceFile(std::vector<std::uint8_t> owned, std::vector<Entry> index)
      : owned_(std::move(owned)), view_(owned_.data(), owned_.size()), index_(std::move(index)) {}

  // A vector keeps its buffer's address when it is moved, so view_ and the
  // spans handed out stay valid when the object moves.
  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> view_;
  std::vector<Entry> index_;
};

}  // namespace fw
