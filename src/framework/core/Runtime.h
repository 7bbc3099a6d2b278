// The framework's runtime: the one event loop, the timers, the windows, and
// the services that the system's code calls (message boxes, sounds, speech,
// URLs, randomness, files).
//
// Rules of the event loop, which every backend keeps:
//  - One thread. Handlers (events, menu commands, timer actions) run to
//    completion, one at a time; nothing else is delivered while one runs.
//  - Timers: a timer whose Mode becomes 2 (or 1) while off is started: its first
//    tick is due one Period later. Due ticks run in time order; ticks due at
//    the same time run in the order their timers were started.
//  - Mode 2 set on a running timer changes nothing: it keeps its schedule.
//  - Mode 0 stops a timer, also from inside its own action.
//  - A Period set on a running timer brings its next tick one new Period after
//    the assignment, also from inside its own action. Periods below 1 count as 1.
//  - Quit: the running handler finishes; after it no other handler runs, no
//    further message box is shown, and the event loop returns.
//  - The application's Open runs before any window's Open. A window made before
//    the loop runs gets its Open once the application's Open has returned, and
//    never if the application quit in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "Application.h"
#include "Control.h"
#include "Files.h"
#include "Media.h"
#include "Menu.h"
#include "Window.h"

namespace fw {

class Runtime;

// What a backend provides: a clock, a way to wait, and the outputs a person
// sees and hears. The headless backend records them; the desktop backend shows
// and plays them.
class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds on a monotonic clock.
  virtual std::int64_t now() = 0;
  // Runs the event loop until the runtime quits.
  virtual void runLoop(Runtime& runtime) = 0;
  // The next timer tick is due at this time (or never, when nullopt): call
  // Runtime::runDueTimers() then.
  virtual void scheduleWake(std::optional<std::int64_t> due) = 0;
  // The runtime has quit: make runLoop return.
  virtual void quitLoop() = 0;

  // A window has been built: make its view, but do not show it yet.
  virtual void windowBuilt(Window&) {}
  // Show the window and bring it to the front (after its Open, or by Show).
  virtual void windowShown(Window&) {}
  virtual void windowClosed(Window&) {}
  virtual void windowChanged(Window&, Prop) {}
  virtual void controlChanged(Control&, Prop) {}
  virtual void controlRefresh(Control&) {}
  virtual void menuChanged(MenuItem&, Prop) {}

  // A modal message box: returns once it has been dismissed.
  virtual void messageBox(const std::string& text) = 0;
  virtual void playSound(const SoundData& sound) = 0;
  virtual void stopSound(const SoundData& sound) = 0;
  // Starts speaking and returns at once. Without interrupt, a text spoken while
  // another is still being spoken follows it.
  virtual void speak(const std::string& text, bool interrupt) = 0;
  virtual void showURL(const std::string& url) = 0;
  // An exception escaped a handler.
  virtual void unhandledException(const std::string& what) = 0;
  // Something the game plays on without, but whose cause the person who
  // started it should learn (a file of the program missing or damaged): one
  // line, written on stderr unless the backend keeps it elsewhere.
  virtual void report(const std::string& line);
};

// Raised for an operation on nil, as the system's code expects of its platform.
class NilObjectException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Runtime {
 public:
  explicit Runtime(Backend& backend);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime of this process. There is exactly one while the program (or a
  // test) runs.
  static Runtime& current();
  static bool exists();

  Backend& backend() { return backend_; }

  // --- configuration, set by main() or by a test before the program starts
  // The folder that holds the application bundle.
  void setApplicationFolder(std::filesystem::path folder) { appFolder_ = std::move(folder); }
  const std::filesystem::path& applicationFolder() const { return appFolder_; }
  // The file holding the application's own resources.
  void setApplicationResources(std::filesystem::path file);
  // Answers of the system query; a selector with no answer is not answered.
  void setGestalt(const std::string& selector, std::int32_t value) { gestalt_[selector] = value; }
  void clearGestalt() { gestalt_.clear(); }
  // Seeds every random generator that the framework hands out from now on.
  void seed(std::uint64_t seed);

  // --- the application and the loop
  void setApplication(Application* app) { app_ = app; }
  Application* application() const { return app_; }
  // Raises the Open events and runs the event loop until Quit.
  void run();
  // Only the first part of run(): the application's Open, then the Open of
  // each window made so far (a backend's tests drive the loop themselves).
  void openApplication();
  void quit();
  bool quitting() const { return quitting_; }
  bool inHandler() const { return depth_ > 0; }

  // Runs a handler under the loop's rules: not while another runs, not after
  // Quit. Exceptions that escape go to the backend's unhandled-exception
  // report. Returns false when the handler was not run.
  bool dispatch(const std::function<void()>& handler);

  // --- input from backends (each is delivered as a handler)
  void controlAction(Control& control);
  // Returns true when the press's release will be delivered as MouseUp.
  bool mouseDown(Control& control, int x, int y);
  void mouseUp(int x, int y);
  void mouseEnter(Control& control);
  void mouseExit(Control& control);
  // Selects a radio button as a click would, then raises its Action.
  void radioClicked(RadioButton& radio);
  // Brings the menu items up to date: AutoEnable items are enabled, then the
  // application's and the front window's EnableMenuItems events run.
  void updateMenus();
  // Chooses the menu item of that name, as a click or its shortcut would.
  void chooseMenuItem(std::string_view name);
  // The desktop asks to close a window (its close box, or the window
  // manager). A window without a close box takes that as the Quit command.
  void closeRequested(Window& window);
  void windowActivated(Window& window);

  // --- timers
  void timerChanged(Timer& timer, Prop which);
  void forgetTimer(Timer& timer);
  // Runs every tick due at or before the backend's now(), in order.
  void runDueTimers();
  std::optional<std::int64_t> nextDue() const;

  // --- windows
  template <class W>
  W& implicitInstance() {
    auto it = instances_.find(std::type_index(typeid(W)));
    if (it != instances_.end()) return static_cast<W&>(*it->second);
    auto window = std::make_unique<W>();
    W& ref = *window;
    instances_[std::type_index(typeid(W))] = std::move(window);
    build(ref);
    return ref;
  }
  Window* findWindow(std::string_view className) const;
  std::vector<Window*> windows() const;  // in front-to-back order
  Window* frontWindow() const;
  void showWindow(Window& window);
  void closeWindow(Window& window);
  // Destroys every window (the release step at the end).
  void releaseWindows();

  // --- services
  void messageBox(const std::string& text);
  void playSound(const Sound& sound);
  void stopSound(const Sound& sound);
  void speak(const std::string& text, bool interrupt);
  void showURL(const std::string& url);
  bool gestalt(const std::string& selector, std::int32_t& result) const;
  std::uint64_t nextSeed();
  double rnd();
  // The application's own resources, opened on first use and never closed;
  // nil when there are none. A file that is set but cannot be opened as a
  // whole, consistent resource file is reported once, naming it.
  std::shared_ptr<ResourceFork> applicationResourceFork();
  // How many resource forks the program has open now; the application's own
  // resources, open for the whole run, do not count.
  int openResourceForks() const { return openForks_; }
  void forkOpened() { ++openForks_; }
  void forkClosed() { --openForks_; }

 private:
  void build(Window& window);
  void open(Window& window);
  void afterHandler();
  void reschedule();
  Timer* earliestDue(std::int64_t limit) const;

  Backend& backend_;
  Application* app_ = nullptr;
  std::filesystem::path appFolder_;
  std::filesystem::path appResourcesPath_;
  std::shared_ptr<ResourceFork> appResources_;
  bool appResourcesTried_ = false;
  std::map<std::string, std::int32_t> gestalt_;
  std::mt19937_64 seeder_;
  std::mt19937_64 rndGen_;

  bool appOpened_ = false;
  bool quitting_ = false;
  int depth_ = 0;
  std::int64_t tickTime_ = -1;  // while a tick runs: the time it was due

  std::map<std::type_index, std::unique_ptr<Window>> instances_;
  std::vector<Window*> zOrder_;  // front first
  std::vector<Window*> pendingOpen_;
  std::vector<std::unique_ptr<Window>> closing_;  // destroyed once the handler returns

  std::vector<Timer*> timers_;  // running timers
  std::uint64_t timerOrder_ = 0;

  Control* pressed_ = nullptr;  // the control whose MouseDown asked for MouseUp
  int openForks_ = 0;
};

// ---- The services as the system's code calls them.

void MsgBox(const std::string& text);
void Quit(int status = 0);
void Speak(const std::string& text, bool interrupt = false);
void ShowURL(const std::string& url);
// A Double from 0 up to, not including, 1.
double Rnd();
// The system query: true when answered, with the answer in result.
bool Gestalt(const std::string& selector, std::int32_t& result);

// A random number generator. A new one is seeded from the framework.
class Random {
 public:
  Random();
  // An Integer from low to high, both ends included.
  std::int32_t InRange(std::int32_t low, std::int32_t high);
  double Number();

 private:
  std::mt19937_64 gen_;
};

}  // namespace fw
