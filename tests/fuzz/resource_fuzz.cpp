// Feeds arbitrary bytes to the resource file parser. Whatever it accepts must
// be fully readable: every listed resource is looked up and its bytes read,
// so the sanitizers see any read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ResourceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = fw::ResourceFile::parse(std::vector<std::uint8_t>(data, data + size));
  if (!file) return 0;

  unsigned sum = 0;
  for (const auto& e : file->entries()) {
    const auto found = file->read(e.type, e.id);
    if (!found) __builtin_trap();  // parse() has checked every length
    for (std::uint8_t b : *found) sum += b;
  }
  // Lookups of things that may or may not be there, including the extremes of the ID range.
  const std::uint32_t types[] = {0, 0x50494354u /* PICT */, 0x54455854u /* TEXT */, 0xFFFFFFFFu};
  const std::int16_t ids[] = {-32768, -1, 0, 128, 32767};
  for (std::uint32_t t : types) {
    for (std::int16_t id : ids) {
      if (const auto found = file->read(t, id)) sum += found->empty() ? 0 : (*found)[found->size() - 1];
    }
  }
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
