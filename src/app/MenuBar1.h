// The program's one menu bar: a File menu and a Help menu. It is the
// application's menu bar and also that of the game window and the About window.
#pragma once

#include "Menu.h"

namespace app {

class MenuBar1 : public fw::MenuBar {
 public:
  void Constructor();
  void Untitled1();  // the File menu
  void Untitled2();  // the Help menu
};

// The one instance, made (and built) on the first call.
class MenuBar1& MenuBar1();
// Drops the instance (the release step at the end of the program).
void ReleaseMenuBar1();
bool MenuBar1Exists();

// The items that the application enables, looked up by name in the
// application's menu bar.
fw::QuitMenuItem& FileQuit();
fw::AppleMenuItem& AppleAbout();
fw::MenuItem& HelpHelp();
fw::PrefsMenuItem& ApplePreferences();

}  // namespace app
