// The application object and the program's start and end.
#pragma once

#include <memory>

#include "Application.h"
#include "FileType.h"
#include "Runtime.h"

namespace app {

class App : public fw::Application {
 public:
  // Start-up checks of the system and the card picture file, then the start
  // values of the settings.
  void Event_Open() override;
  void Event_EnableMenuItems() override;

  // Menu commands; bound through the object, so a subclass's override is
  // the one that runs.
  virtual bool _FileQuit_Action();
  virtual bool _AppleAbout_Action();
  virtual bool _HelpHelp_Action();
  virtual bool _ApplePreferences_Action();
};

// The registered application object.
class App& App();

// The text of the message for systems older than the program needs.
std::string VersionMessage();

}  // namespace app

namespace FileTypes {
// The program's one document file type; nothing else reads it.
extern std::unique_ptr<fw::FileType> pText;
void _Initialize();
}  // namespace FileTypes

namespace app {

// The start-up sequence, each step done before the next, ending in the event
// loop (which returns once the application quits).
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
void _MakeDefaultView();
void _Main(fw::Runtime& runtime);
// Releases what lives until the end, in order: resource caches, windows, the
// file type, the menu bar, the String globals.
void ReleaseStep(fw::Runtime& runtime);
// The whole program on a runtime: start-up, loop, release. Returns the exit status.
int RunProgram(fw::Runtime& runtime);
// Drops the application object (after the release step).
void DropAppInstance();

}  // namespace app
