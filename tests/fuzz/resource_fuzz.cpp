// Feeds arbitrary bytes to the resource file reader, both as bytes in memory
// and as an opened file. Whatever parse() accepts must be fully readable, and
// open() must agree with it: every listed resource is looked up and its
// bytes read, so the sanitizers see any read outside the buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ResourceFile.h"

namespace {

// The input as a file, in memory: open() gets a real descriptor without
// touching the disk. The same file is rewritten for each input.
std::string inputFile(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("resource_fuzz", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) __builtin_trap();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
    if (n <= 0) __builtin_trap();
    done += std::size_t(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = fw::ResourceFile::parse(std::vector<std::uint8_t>(data, data + size));
  const auto opened = fw::ResourceFile::open(inputFile(data, size));
  // open() checks lengths only when a resource is read, so it may accept
  // what parse() refuses, but never the other way round.
  if (parsed && (!opened || opened->count() != parsed->count())) __builtin_trap();

  unsigned sum = 0;
  if (opened) {
    for (const auto& e : opened->entries()) {
      const auto fromFile = opened->read(e.type, e.id);
      if (parsed) {
        const auto fromMemory = parsed->read(e.type, e.id);
        if (!fromMemory || fromFile != fromMemory) __builtin_trap();  // parse() has checked every length
      }
      if (fromFile) {
        for (std::uint8_t b : *fromFile) sum += b;
      }
    }
  }
  // Lookups of things that may or may not be there, including the extremes of the ID range.
  const std::uint32_t types[] = {0, 0x50494354u /* PICT */, 0x54455854u /* TEXT */, 0xFFFFFFFFu};
  const std::int16_t ids[] = {-32768, -1, 0, 128, 32767};
  for (const auto* file : {parsed ? &*parsed : nullptr, opened ? &*opened : nullptr}) {
    if (!file) continue;
    for (std::uint32_t t : types) {
      for (std::int16_t id : ids) {
        if (const auto found = file->read(t, id)) sum += found->empty() ? 0 : (*found)[found->size() - 1];
      }
    }
  }
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
