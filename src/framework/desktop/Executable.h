// Where this program's executable file is: the one lookup that both the
// bundle's location and the speech worker's path start from.
#pragma once

#include <filesystem>

namespace fw::desktop {

// The absolute path of this process's executable file; empty when it cannot
// be found. Nothing is guessed in its place: a bare or relative name would be
// looked up in the current folder, where anyone may have put a file of that
// name.
std::filesystem::path thisExecutable();

// The same lookup through a given link to an executable: its target when
// that is an absolute path, else empty.
std::filesystem::path executableBehind(const std::filesystem::path& link);

}  // namespace fw::desktop
