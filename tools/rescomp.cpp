// rescomp OUTPUT MANIFEST
//
// Builds a resource file from a manifest: one resource per line,
// TYPE<TAB>ID<TAB>PATH, where TYPE is four characters, ID a decimal integer
// in -32768..32767 and PATH relative to the manifest's folder (or absolute).
// Blank lines and lines starting with '#' are ignored. On any error nothing is
// written, so a failed build never leaves a half-made file behind.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ResourceLayout.h"
#include "ResourceWriter.h"

namespace {

struct ManifestError {
  std::size_t line;  // 0: not about one line
  std::string message;
};

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Parses one manifest line into an entry (data read from disk).
tools::ResourceEntry parseLine(const std::string& line, std::size_t lineNo, const std::filesystem::path& folder) {
  const std::vector<std::string> fields = splitTabs(line);
  if (fields.size() != 3) {
    throw ManifestError{lineNo, "expected TYPE<TAB>ID<TAB>PATH, found " + std::to_string(fields.size()) + " field(s)"};
  }
  const std::string& type = fields[0];
  const std::string& id = fields[1];
  const std::string& path = fields[2];

  // Type codes are four bytes; only printable ASCII keeps them readable and
  // unambiguous (a multi-byte UTF-8 character would not be one character).
  bool printable = type.size() == 4;
  for (char c : type) printable = printable && c >= 0x20 && c < 0x7F;
  if (!printable) throw ManifestError{lineNo, "bad type '" + type + "': must be exactly four printable ASCII characters"};

  int value = 0;
  const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value);
  if (id.empty() || ec != std::errc() || end != id.data() + id.size() || value < -32768 || value > 32767) {
    throw ManifestError{lineNo, "bad id '" + id + "': must be a decimal integer in -32768..32767"};
  }

  if (path.empty()) throw ManifestError{lineNo, "empty path"};
  std::filesystem::path file = std::filesystem::path(path);
  if (file.is_relative()) file = folder / file;
  auto data = readFile(file);
  if (!data) throw ManifestError{lineNo, "cannot read '" + file.string() + "'"};

  return tools::ResourceEntry{fw::rsrc::fourCC(type), std::int16_t(value), {}, 0, std::move(*data)};
}

std::vector<tools::ResourceEntry> readManifest(const std::filesystem::path& manifest) {
  std::ifstream in(manifest, std::ios::binary);
  if (!in) throw ManifestError{0, "cannot read the manifest"};
  const std::filesystem::path folder = manifest.parent_path();

  std::vector<tools::ResourceEntry> entries;
  std::map<std::pair<std::uint32_t, std::int16_t>, std::size_t> seen;  // -> line of first use
  std::string line;
  for (std::size_t lineNo = 1; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // tolerate CRLF manifests
    if (line.empty() || line[0] == '#') continue;
    tools::ResourceEntry entry = parseLine(line, lineNo, folder);
    const auto [it, inserted] = seen.emplace(std::pair{entry.type, entry.id}, lineNo);
    if (!inserted) {
      throw ManifestError{lineNo, "duplicate resource '" + splitTabs(line)[0] + "' " + std::to_string(entry.id) +
                                      " (first on line " + std::to_string(it->second) + ")"};
    }
    entries.push_back(std::move(entry));
  }
  if (in.bad()) throw ManifestError{0, "read error"};
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: rescomp OUTPUT MANIFEST\n";
    return 1;
  }
  const std::filesystem::path output = argv[1];
  const std::string manifest = argv[2];
  try {
    const std::vector<tools::ResourceEntry> entries = readManifest(manifest);
    tools::writeResourceFileTo(output, entries);
  } catch (const ManifestError& e) {
    std::cerr << "rescomp: " << manifest;
    if (e.line != 0) std::cerr << ':' << e.line;
    std::cerr << ": " << e.message << '\n';
    return 1;
  } catch (const std::exception& e) {
    // Writer limits (offset range, map size) or I/O failures on the output.
    std::cerr << "rescomp: " << manifest << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}
