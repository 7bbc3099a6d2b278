// The application's commands that show the Help, About and Preferences windows.
#include "App.h"
#include "wAbout.h"
#include "wHelp.h"
#include "wPreferences.h"

namespace app {

bool App::_AppleAbout_Action() {
  windows::wAbout().Show();
  return false;
}

bool App::_HelpHelp_Action() {
  windows::wHelp().Show();
  return false;
}

bool App::_ApplePreferences_Action() {
  windows::wPreferences().Show();
  return false;
}

}  // namespace app
