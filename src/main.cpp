// The process entry: finds the application bundle around the executable,
// makes the desktop backend and runs the program on it.
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "App.h"
#include "Desktop.h"
#include "Display.h"
#include "Executable.h"
#include "FirstPaint.h"
#include "Runtime.h"

namespace {

namespace fs = std::filesystem;

// The executable lives at <folder>/<bundle>.app/Contents/<dir>/<executable>;
// the bundle's folder is where the program looks for its files.
struct Location {
  fs::path folder;
  fs::path resources;
};

Location locate(const fs::path& exe) {
  const fs::path dir = exe.parent_path();
  const fs::path contents = dir.parent_path();
  const fs::path bundle = contents.parent_path();
  if (contents.filename() == "Contents" && bundle.extension() == ".app") {
    const fs::path resources = contents / "Resources" / (bundle.stem().string() + ".rsrc");
    return {bundle.parent_path(), resources};
  }
  // Not inside a bundle: the start-up checks report what is missing.
  return {dir, {}};
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display the toolkit would abort with a signal and its own lines.
  std::shared_ptr<void> probe;
  if (const std::string problem = fw::displayProblem(argc, argv, probe); !problem.empty()) {
    std::fprintf(stderr, "memgame: %s\n", problem.c_str());
    return 1;
  }
  const Location location = locate(fw::desktop::thisExecutable());

  QApplication qapp(argc, argv);
  probe.reset();  // the toolkit has a connection of its own now
  QApplication::setApplicationName(QStringLiteral("TAVO QEL Memory Game"));
  fw::desktop::FirstPaintReporter firstPaint;
  if (std::getenv("MEMGAME_TRACE_STARTUP")) qapp.installEventFilter(&firstPaint);

  fw::DesktopOptions options;
  if (const char* driver = std::getenv("MEMGAME_AUDIO_DRIVER")) options.audioDriver = driver;
  options.traceAudio = std::getenv("MEMGAME_TRACE_AUDIO") != nullptr;
  fw::DesktopBackend backend(options);
  fw::Runtime runtime(backend);
  runtime.setApplicationFolder(location.folder);
  if (!location.resources.empty()) runtime.setApplicationResources(location.resources);
  return app::RunProgram(runtime);
}
