/*
 * Resolves the executable through the /proc/self/exe link, answering an empty path rather than a
 * guess when reading fails.
 */
#include "Executable.h"

#include <system_error>

namespace fw::desktop {

std::filesystem::path executableBehind(const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(link, error);
  // A relative target is refused like a read error, so callers never resolve it against the
  // current folder.
  if (error || !target.is_absolute()) return {};
  return target;
}

std::filesystem::path thisExecutable() { return executableBehind("/proc/self/exe"); }

}  // namespace fw::desktop
