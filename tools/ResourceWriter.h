// Builds resource files in the layout described in ResourceLayout.h; used by
// the resource compiler and by tests and benchmarks that need fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct ResourceEntry {
  std::uint32_t type;
  std::int16_t id;
  std::string name;  // empty: none
  std::uint8_t attributes = 0;
  std::vector<std::uint8_t> data;
};

// The bytes of a resource file holding these entries, grouped by type.
// Throws std::invalid_argument on a duplicate (type, id), on data that would
// start beyond the 24-bit offset limit, on a name longer than 255 bytes, or
// when the map grows too large for its 16-bit offsets.
std::vector<std::uint8_t> writeResourceFile(const std::vector<ResourceEntry>& entries);

// Writes the file atomically: into a temporary file next to `path`, then
// renamed over it, so readers never see half a file. Throws
// std::invalid_argument as writeResourceFile, std::runtime_error on I/O failure
// (the temporary file is removed and `path` is left untouched).
void writeResourceFileTo(const std::filesystem::path& path, const std::vector<ResourceEntry>& entries);

}  // namespace tools
