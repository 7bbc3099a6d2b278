// Writes the resource fuzzer's seed corpus into the folder given: a file
// shaped like the card picture file (117 small pictures and the marker), made
// by the resource writer, a map whose types all share one reference list, and
// a map whose one name lies at the furthest byte a map's offsets can reach.
// Made at test time so that no binary fixture is stored.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ResourceFixtures.h"
#include "ResourceWriter.h"

namespace {

bool writeSeed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const bool ok =
      writeSeed(folder / "seed-card-file", tools::writeResourceFile(testing_support::cardFileEntries(400))) &&
      writeSeed(folder / "seed-shared-reference-list", testing_support::sharedReferenceListFile(4094, 2729)) &&
      writeSeed(folder / "seed-far-name", testing_support::farNameFile(fw::rsrc::kMaxMapReach + 16));
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], folder.c_str());
    return 1;
  }
  return 0;
}
