/*
 * Runs the one framework runtime, reached through a global pointer, and routes backend events to
 * the handlers of controls, windows and the application. Every handler goes through dispatch,
 * which refuses nested or post-quit calls, reports escaping exceptions to the backend, and
 * afterwards frees windows closed meanwhile and reschedules the backend's wake-up. Windows are
 * built, then opened only once the application's own Open has run, and zOrder_ keeps them front to
 * back. Timers sit in an unsorted list that is scanned for the earliest due time. Message boxes,
 * sounds, speech, URLs, random numbers, gestalt values and the application's resource file are
 * served here too.
 */
#include "Runtime.h"

#include <cstdio>

#include <algorithm>
#include <stdexcept>

namespace fw {

namespace {
// The live runtime, set by the constructor and cleared by the destructor; exists() and current()
// see it only between the two.
Runtime* g_current = nullptr;

std::uint64_t systemSeed() {
  std::random_device device;
  // The first draw is shifted into the high 32 bits and XORed with the second to fill one 64-bit
  // seed.
  return (std::uint64_t(device()) << 32) ^ device();
}

// A period of zero or below counts as 1, so a running timer's due time always moves forward.
int effectivePeriod(const Timer& timer) { return std::max(1, timer.Period.get()); }
}  // namespace

Runtime::Runtime(Backend& backend) : backend_(backend) {
  // Only one runtime may exist at a time; a second one throws before it touches the global
  // pointer.
  if (g_current) throw std::logic_error("a second framework runtime was made while one exists");
  g_current = this;
  seed(systemSeed());
}

Runtime::~Runtime() {
  // Windows are released while g_current still points here, and only then the resource file and
  // the pointer itself.
  releaseWindows();
  appResources_.reset();
  g_current = nullptr;
}

void Backend::report(const std::string& line) { std::fprintf(stderr, "memgame: %s\n", line.c_str()); }

Runtime& Runtime::current() {
  if (!g_current) throw std::logic_error("the framework runtime is not running");
  return *g_current;
}

bool Runtime::exists() { return g_current != nullptr; }

void Runtime::setApplicationResources(std::filesystem::path file) {
  // Only the path is recorded and any open file dropped; the file is opened on the next
  // applicationResourceFork() call.
  appResourcesPath_ = std::move(file);
  appResources_.reset();
  appResourcesTried_ = false;
}

void Runtime::seed(std::uint64_t seed) {
  // The generator's seed is drawn from the seeder, and nextSeed() draws later values from the same
  // seeder, so one seed also fixes every Random made afterwards.
  seeder_.seed(seed);
  rndGen_.seed(seeder_());
}

// ---------------------------------------------------------------- the loop

void Runtime::run() {
  openApplication();
  // If the application's or a window's Open quits, the backend loop is never entered.
  if (quitting_) return;
  reschedule();
  backend_.runLoop(*this);
}

void Runtime::openApplication() {
  if (appOpened_) return;
  if (app_) dispatch([this] { app_->Event_Open(); });
  // Set before the pending windows open, so a window built by one of their Open handlers opens at
  // once in build() instead of queuing.
  appOpened_ = true;
  // Windows built before the application opened wait here in build order; each is removed before
  // open() runs, and a quit leaves the rest unopened.
  while (!pendingOpen_.empty() && !quitting_) {
    Window* window = pendingOpen_.front();
    pendingOpen_.erase(pendingOpen_.begin());
    open(*window);
  }
}

void Runtime::quit() {
  quitting_ = true;
  // Inside a handler only the flag is set; afterHandler() ends the loop when the handler returns.
  if (depth_ == 0) backend_.quitLoop();
}

bool Runtime::dispatch(const std::function<void()>& handler) {
  // Handlers never nest: a call while one runs, or after quit, returns false without running the
  // handler.
  if (quitting_ || depth_ > 0) return false;
  ++depth_;
  try {
    handler();
  } catch (const std::exception& e) {
    backend_.unhandledException(e.what());
  } catch (...) {
    backend_.unhandledException("unknown exception");
  }
  --depth_;
  afterHandler();
  return true;
}

void Runtime::afterHandler() {
  // Windows closed during the handler were kept alive in closing_ until now, since the handler
  // could still be running inside one of them.
  closing_.clear();
  if (quitting_) {
    backend_.scheduleWake(std::nullopt);
    backend_.quitLoop();
  } else {
    reschedule();
  }
}

// ---------------------------------------------------------------- input

void Runtime::controlAction(Control& control) {
  if (!control.Action) return;
  // The handler is copied first, so the call does not depend on the control keeping the same
  // Action.
  auto action = control.Action;
  dispatch(action);
}

bool Runtime::mouseDown(Control& control, int x, int y) {
  if (quitting_ || depth_ > 0) return false;
  // Any earlier press is forgotten, so only the latest pressed control can get a mouse-up.
  pressed_ = nullptr;
  if (!control.MouseDown) return false;
  bool wantsUp = false;
  auto handler = control.MouseDown;
  // Marked before the handler runs: if the handler closes the control's
  // window, closeWindow() clears the mark, and the control may already be
  // destroyed by the time dispatch() returns, so it must not be touched.
  pressed_ = &control;
  if (!dispatch([&] { wantsUp = handler(x, y); })) {
    pressed_ = nullptr;
    return false;
  }
  if (pressed_ != &control) return false;
  // The handler's result decides: true keeps the control in pressed_ until mouseUp(), false ends
  // the press at once.
  if (!wantsUp) pressed_ = nullptr;
  return wantsUp;
}

void Runtime::mouseUp(int x, int y) {
  Control* control = pressed_;
  // Cleared before the handler runs, so each press gets at most one mouse-up.
  pressed_ = nullptr;
  if (!control || !control->MouseUp) return;
  auto handler = control->MouseUp;
  dispatch([&] { handler(x, y); });
}

void Runtime::mouseEnter(Control& control) {
  if (!control.MouseEnter) return;
  auto handler = control.MouseEnter;
  dispatch(handler);
}

void Runtime::mouseExit(Control& control) {
  if (!control.MouseExit) return;
  auto handler = control.MouseExit;
  dispatch(handler);
}

void Runtime::radioClicked(RadioButton& radio) {
  dispatch([&radio] {
    // Value is set, and its owner told, before the Action runs, all within one dispatch.
    radio.Value = true;
    if (radio.Action) {
      auto action = radio.Action;
      action();
    }
  });
}

namespace {
void autoEnable(MenuItem& item) {
  // Only disabled items are assigned, since each assignment notifies the owner; children are
  // walked recursively.
  if (item.AutoEnable && !item.Enabled) item.Enabled = true;
  for (const auto& child : item.children()) autoEnable(*child);
}
}  // namespace

void Runtime::updateMenus() {
  if (quitting_ || depth_ > 0) return;
  // The bars are re-enabled before the handlers run, so an AutoEnable item that no handler
  // disables ends up enabled; a window sharing the application's bar is not walked twice.
  if (app_ && app_->MenuBar) autoEnable(*app_->MenuBar);
  Window* front = frontWindow();
  if (front && front->MenuBar.get() && (!app_ || front->MenuBar.get() != app_->MenuBar))
    autoEnable(*front->MenuBar.get());
  if (app_) dispatch([this] { app_->Event_EnableMenuItems(); });
  // The application's handler may have closed (and so destroyed) the front
  // window: look it up again instead of trusting the old pointer.
  if (front && front == frontWindow()) dispatch([front] { front->Event_EnableMenuItems(); });
}

void Runtime::chooseMenuItem(std::string_view name) {
  if (quitting_ || depth_ > 0) return;
  // Menus are updated first, so the Enabled check below sees the current state.
  updateMenus();
  Window* front = frontWindow();
  MenuItem* item = nullptr;
  // The front window's bar and handlers are searched before the application's, so a window's
  // handler for a name takes precedence.
  if (front && front->MenuBar.get()) item = front->MenuBar.get()->find(name);
  if (!item && app_ && app_->MenuBar) item = app_->MenuBar->find(name);
  if (!item || !item->Enabled) return;
  std::function<bool()> handler;
  if (front) {
    if (auto* h = front->menuHandler(name)) handler = *h;
  }
  if (!handler && app_) {
    if (auto* h = app_->menuHandler(name)) handler = *h;
  }
  if (handler)
    dispatch([&handler] { handler(); });
  else if (item->kind() == MenuItemKind::Quit)
    quit();  // a Quit item nobody handles still quits, as on every desktop
}

namespace {
MenuItem* findQuitItem(MenuItem& item) {
  // Depth-first; the first Quit item found is used.
  if (item.kind() == MenuItemKind::Quit) return &item;
  for (const auto& child : item.children())
    if (MenuItem* hit = findQuitItem(*child)) return hit;
  return nullptr;
}
}  // namespace

void Runtime::closeRequested(Window& window) {
  // A request for a closed window, or one arriving during a handler or after quit, is dropped.
  if (quitting_ || depth_ > 0 || window.closed()) return;
  if (window.CloseButton) {
    dispatch([this, &window] { closeWindow(window); });
    return;
  }
  // A window without a close box cannot be closed on its own; the desktop's
  // request to close it means the person wants to leave the program.
  MenuItem* quitItem = app_ && app_->MenuBar ? findQuitItem(*app_->MenuBar) : nullptr;
  // Going through chooseMenuItem runs the application's Quit handler when there is one; a disabled
  // Quit item makes the request do nothing.
  if (quitItem)
    chooseMenuItem(quitItem->Name);
  else
    quit();
}

void Runtime::windowActivated(Window& window) {
  auto it = std::find(zOrder_.begin(), zOrder_.end(), &window);
  // An unknown window or the one already in front is left alone; any other moves to the front.
  if (it == zOrder_.end() || it == zOrder_.begin()) return;
  zOrder_.erase(it);
  zOrder_.insert(zOrder_.begin(), &window);
}

// ---------------------------------------------------------------- timers

void Runtime::timerChanged(Timer& timer, Prop which) {
  const std::int64_t now = backend_.now();
  // Only a timer whose window exists and is not closed may run; one turned on while detached stays
  // off.
  const bool attached = timer.window() && !timer.window()->closed();
  if (which == Prop::Mode) {
    // Mode 0 or a detached window stops the timer; any other mode starts it if stopped, due one
    // period from now: Period 250 set at now 1000 gives due 1250.
    if (timer.Mode == 0 || !attached) {
      if (timer.running_) {
        timer.running_ = false;
        std::erase(timers_, &timer);
      }
    } else if (!timer.running_) {
      timer.running_ = true;
      // The order number breaks ties between timers due at the same time: the one started first
      // fires first.
      timer.order_ = ++timerOrder_;
      timer.due_ = now + effectivePeriod(timer);
      timers_.push_back(&timer);
    }
  } else if (which == Prop::Period && timer.running_) {
    // A new period restarts the count from now, not from the last tick.
    timer.due_ = now + effectivePeriod(timer);
  }
  // Inside a handler, afterHandler() reschedules when it returns.
  if (depth_ == 0) reschedule();
}

void Runtime::forgetTimer(Timer& timer) {
  timer.running_ = false;
  std::erase(timers_, &timer);
}

// Of the timers due by limit, the earliest, ties going to the lower order number; nullptr when
// none is due.
Timer* Runtime::earliestDue(std::int64_t limit) const {
  Timer* best = nullptr;
  for (Timer* t : timers_) {
    if (t->due_ > limit) continue;
    if (!best || t->due_ < best->due_ || (t->due_ == best->due_ && t->order_ < best->order_)) best = t;
  }
  return best;
}

std::optional<std::int64_t> Runtime::nextDue() const {
  std::optional<std::int64_t> next;
  for (const Timer* t : timers_)
    if (!next || t->due_ < *next) next = t->due_;
  return next;
}

void Runtime::reschedule() { backend_.scheduleWake(nextDue()); }

void Runtime::runDueTimers() {
  if (depth_ > 0 || quitting_) return;
  // now is read once; a repeating timer's next due time always ends after it, so that timer is not
  // picked again in the same call.
  const std::int64_t now = backend_.now();
  while (!quitting_) {
    Timer* timer = earliestDue(now);
    if (!timer) break;
    // A Mode 1 timer fires once: it is stopped and its Mode reset to 0 without a notification,
    // before its Action runs.
    if (timer->Mode == 1) {
      timer->running_ = false;
      std::erase(timers_, timer);
      timer->Mode.initialise(0);
    } else {
      // Keep the cadence; a tick that is more than a period late is not
      // made up for.
      timer->due_ += effectivePeriod(*timer);
      // Period 100, due 1000, now 1250: due becomes 1100, still not after now, so it is set to
      // 1350 and the missed ticks are dropped.
      if (timer->due_ <= now) timer->due_ = now + effectivePeriod(*timer);
    }
    if (timer->Action) {
      auto action = timer->Action;
      dispatch(action);
    }
  }
  if (!quitting_) reschedule();
}

// ---------------------------------------------------------------- windows

void Runtime::build(Window& window) {
  // Layout, controls and menu handlers are set up before the window goes to the front of zOrder_
  // and the backend hears of it.
  window.Layout();
  window.CreateControls();
  window.AddMenuHandlers();
  window.built_ = true;
  zOrder_.insert(zOrder_.begin(), &window);
  backend_.windowBuilt(window);
  if (appOpened_)
    open(window);
  else
    pendingOpen_.push_back(&window);
}

void Runtime::open(Window& window) {
  if (window.opened_ || window.closed_) return;
  window.opened_ = true;
  // Inside a handler Open runs directly, since dispatch() would refuse it.
  if (depth_ > 0)
    window.Event_Open();
  else
    dispatch([&window] { window.Event_Open(); });
  // A window appears once it has opened, so nobody sees it half set up, and
  // one whose Open never ran (the application quit first) never appears.
  // Open may have closed (and so destroyed) it: look it up, do not touch it.
  if (std::find(zOrder_.begin(), zOrder_.end(), &window) != zOrder_.end() && window.Visible)
    backend_.windowShown(window);
}

Window* Runtime::findWindow(std::string_view className) const {
  // Searched front to back, so the frontmost window of that class is returned.
  for (Window* w : zOrder_)
    if (w->className() == className) return w;
  return nullptr;
}

// A copy, so a caller may close windows while walking it.
std::vector<Window*> Runtime::windows() const { return zOrder_; }

Window* Runtime::frontWindow() const {
  // Hidden windows ahead of the first visible one are skipped.
  for (Window* w : zOrder_)
    if (w->Visible) return w;
  return nullptr;
}

void Runtime::showWindow(Window& window) {
  if (window.closed_) return;
  windowActivated(window);
  // Visible is assigned only when it changes, so no needless notification is sent.
  if (!window.Visible) window.Visible = true;
  backend_.windowShown(window);
}

void Runtime::closeWindow(Window& window) {
  if (window.closed_) return;
  // Marked first, so a repeated call returns at once.
  window.closed_ = true;
  // Its running timers leave the list and a pressed control loses its mark, so no later event
  // reaches these controls.
  for (Control* c : window.controls()) {
    if (c == pressed_) pressed_ = nullptr;
    if (c->kind() == ControlKind::Timer) {
      auto* timer = static_cast<Timer*>(c);
      if (timer->running_) {
        timer->running_ = false;
        std::erase(timers_, timer);
      }
    }
  }
  std::erase(zOrder_, &window);
  std::erase(pendingOpen_, &window);
  if (window.built_) backend_.windowClosed(window);
  for (auto it = instances_.begin(); it != instances_.end(); ++it) {
    if (it->second.get() == &window) {
      // The instance moves to closing_ instead of being destroyed, so a handler running inside it
      // can still return; it is freed once no handler runs.
      closing_.push_back(std::move(it->second));
      instances_.erase(it);
      break;
    }
  }
  if (depth_ == 0) closing_.clear();
}

void Runtime::releaseWindows() {
  while (!instances_.empty()) closeWindow(*instances_.begin()->second);
  closing_.clear();
}

// ---------------------------------------------------------------- services

void Runtime::messageBox(const std::string& text) {
  if (quitting_) return;  // after Quit nothing more is shown
  backend_.messageBox(text);
}

void Runtime::playSound(const Sound& sound) {
  if (sound) backend_.playSound(*sound.data());
}

void Runtime::stopSound(const Sound& sound) {
  if (sound) backend_.stopSound(*sound.data());
}

void Runtime::speak(const std::string& text, bool interrupt) { backend_.speak(text, interrupt); }

void Runtime::showURL(const std::string& url) { backend_.showURL(url); }

bool Runtime::gestalt(const std::string& selector, std::int32_t& result) const {
  auto it = gestalt_.find(selector);
  if (it == gestalt_.end()) return false;
  result = it->second;
  return true;
}

std::uint64_t Runtime::nextSeed() { return seeder_(); }

double Runtime::rnd() { return double(rndGen_() >> 11) * 0x1.0p-53; }

std::shared_ptr<ResourceFork> Runtime::applicationResourceFork() {
  // Tried only once: a missing or damaged file is reported once, and later calls return the same
  // null pointer until setApplicationResources() resets the flag.
  if (!appResourcesTried_) {
    appResourcesTried_ = true;
    if (!appResourcesPath_.empty()) {
      appResources_ = FolderItem(appResourcesPath_).OpenResourceFork();
      if (!appResources_) {
        backend_.report("the application's resource file \"" + appResourcesPath_.string() +
                        "\" is missing or damaged; playing without its sounds, pictures and help texts");
      }
    }
    if (appResources_) appResources_->keepOpen();
  }
  return appResources_;
}

// ---------------------------------------------------------------- free functions

void MsgBox(const std::string& text) { Runtime::current().messageBox(text); }
// The argument is ignored; the quit goes through quit() like any other.
void Quit(int) { Runtime::current().quit(); }
void Speak(const std::string& text, bool interrupt) { Runtime::current().speak(text, interrupt); }
void ShowURL(const std::string& url) { Runtime::current().showURL(url); }
double Rnd() { return Runtime::current().rnd(); }
bool Gestalt(const std::string& selector, std::int32_t& result) {
  return Runtime::current().gestalt(selector, result);
}

// Inside a runtime each Random is seeded from the runtime's seeder, so seeding the runtime fixes
// its sequence; otherwise the system device seeds it.
Random::Random() : gen_(Runtime::exists() ? Runtime::current().nextSeed() : std::random_device{}()) {}

std::int32_t Random::InRange(std::int32_t low, std::int32_t high) {
  // Reversed bounds are swapped, so InRange(5, 1) draws from 1 to 5 inclusive.
  if (high < low) std::swap(low, high);
  std::uniform_int_distribution<std::int32_t> dist(low, high);
  return dist(gen_);
}

double Random::Number() { return double(gen_() >> 11) * 0x1.0p-53; }

}  // namespace fw
