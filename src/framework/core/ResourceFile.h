// Read-only access to a resource file (layout in ResourceLayout.h).
//
// The whole file is checked once, when it is parsed: every offset and length
// is tested against the bytes that are really there, so a damaged or hostile
// file is refused as a whole instead of yielding some of its resources.
// After that, lookups are a binary search in a small sorted index.
//
// open() maps the file read-only instead of copying it: the game opens its
// picture file at start-up and touches only the few pictures it shows, so
// reading all of it would cost several times more than the parse itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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
  struct Unmap {
    std::size_t length = 0;
    void operator()(const std::uint8_t* p) const;
  };
  using Mapping = std::unique_ptr<const std::uint8_t, Unmap>;

  ResourceFile(std::vector<std::uint8_t> owned, Mapping mapped, std::span<const std::uint8_t> view,
               std::vector<Entry> index)
      : owned_(std::move(owned)), mapped_(std::move(mapped)), view_(view), index_(std::move(index)) {}

  // The bytes live in exactly one of these; view_ covers them. Both keep their
  // address when the object is moved, so view_ and handed-out spans stay valid.
  std::vector<std::uint8_t> owned_;  // parse()
  Mapping mapped_;                   // open()
  std::span<const std::uint8_t> view_;
  std::vector<Entry> index_;
};

}  // namespace fw
