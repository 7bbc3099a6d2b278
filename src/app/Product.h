// Facts about the product that more than one place shows.
#pragma once

namespace app {

// The product home page: shown and opened by the Help window, and named by the
// start-up message for systems the program does not run on.
inline constexpr const char* kHomePage = "https://tavo-qel.example.org/memory-game";

inline constexpr const char* kVersion = "1.8.2";

// The names of the application bundle and of the card picture file in it.
inline constexpr const char* kBundleName = "TAVO QEL Memory Game.app";
inline constexpr const char* kCardFileName = "ProgramResources";

}  // namespace app
