/*
 * Starts and ends a run. _Main sets up file types, the application instance, the menu handlers and
 * the game window, then enters the runtime's loop. RunProgram then releases what the run built.
 */
#include <exception>

#include "App.h"
#include "MenuBar1.h"
#include "Resources.h"
#include "mGlobals.h"
#include "wMemoryGame.h"

namespace app {

void _InitFileTypes() { FileTypes::_Initialize(); }

void _MakeDefaultView() {
  // Making the game window is enough: its own layout makes it visible.
  game::wMemoryGame();
}

void _Main(fw::Runtime& runtime) {
  try {
    _InitFileTypes();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
    _MakeDefaultView();
    runtime.run();
  } catch (const std::exception& e) {
    // Only std::exception is caught here, and RunProgram still runs the release step after it.
    runtime.backend().unhandledException(e.what());
  }
}

void ReleaseStep(fw::Runtime& runtime) {
  assets::ReleaseCaches();
  runtime.releaseWindows();
  FileTypes::pText.reset();
  ReleaseMenuBar1();
  mGlobals::sAppFont.clear();
  mGlobals::sPracticeMode.clear();
  mGlobals::sGameMode.clear();
  mGlobals::sTheFont.clear();
}

int RunProgram(fw::Runtime& runtime) {
  _Main(runtime);
  ReleaseStep(runtime);
  DropAppInstance();
  return 0;
}

}  // namespace app
