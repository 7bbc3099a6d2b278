#include "App.h"

namespace app {
// PENDING: the About, Help and Preferences windows.
bool App::_AppleAbout_Action() { return false; }
bool App::_HelpHelp_Action() { return false; }
bool App::_ApplePreferences_Action() { return false; }
}  // namespace app
