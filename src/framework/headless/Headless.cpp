/*
 * Lets tests stand in for the desktop. The Backend callbacks append what the runtime shows, plays,
 * speaks and refreshes to the public vectors, and the driving methods feed input to
 * Runtime::current(). Time is clock_ alone, and only advance and advanceUntil move it, by running
 * each due tick through the runtime. Click, press and hover go through find first, and click and
 * press are refused while the runtime is quitting or inside a handler, so that input never lands
 * in the middle of a running handler.
 */
#include "Headless.h"

#include <stdexcept>

namespace fw {

// The driver is called once, and runLoop returns when it returns; a quitLoop made before the loop
// ran skips the driver.
void HeadlessBackend::runLoop(Runtime& runtime) {
  runtime_ = &runtime;
  loopRan_ = true;
  if (driver && !loopQuit_) driver(*this);
}

void HeadlessBackend::windowShown(Window& window) { windowsShown.push_back(window.className()); }

void HeadlessBackend::windowClosed(Window& window) {
  // Forgets a hovered control whose window closes, so a later unhover sends it no MouseExit.
  if (hovered_ && hovered_->window() == &window) hovered_ = nullptr;
}

void HeadlessBackend::controlChanged(Control& control, Prop which) {
  // Only cursor changes are recorded; other property changes leave no trace here.
  if (which == Prop::MouseCursor)
    cursors.push_back({control.window()->className(), control.name(), control.MouseCursor});
}

void HeadlessBackend::controlRefresh(Control& control) {
  refreshed.push_back(control.window()->className() + "." + control.name());
}

void HeadlessBackend::playSound(const SoundData& sound) {
  sounds.push_back({SoundEvent::Play, &sound, sound.id, clock_});
}

void HeadlessBackend::stopSound(const SoundData& sound) {
  sounds.push_back({SoundEvent::Stop, &sound, sound.id, clock_});
}

void HeadlessBackend::advance(std::int64_t ms) {
  Runtime& rt = Runtime::current();
  const std::int64_t target = clock_ + ms;
  // Inside a handler no tick may run (handlers never overlap): the time only
  // passes, and the ticks that fell due run once the handler has returned.
  while (!rt.quitting() && !rt.inHandler()) {
    // nextDue is asked again after every run, so a tick that another tick started still runs if it
    // falls within the target. Example: clock 0, ticks due at 100 and 250; advance(200) runs the
    // first with the clock at 100, stops before 250 and ends at 200.
    auto due = rt.nextDue();
    if (!due || *due > target) break;
    // An overdue tick runs at the current time, so the clock never moves back.
    if (*due > clock_) clock_ = *due;
    rt.runDueTimers();
  }
  clock_ = std::max(clock_, target);
}

bool HeadlessBackend::advanceUntil(const std::function<bool()>& done, std::int64_t limitMs) {
  Runtime& rt = Runtime::current();
  const std::int64_t limit = clock_ + limitMs;
  while (!done()) {
    auto due = rt.nextDue();
    // When no tick can run, the clock stays at the last tick's time instead of jumping to the
    // limit, and the predicate alone gives the result.
    if (rt.quitting() || rt.inHandler() || !due || *due > limit) return done();
    if (*due > clock_) clock_ = *due;
    rt.runDueTimers();
  }
  return true;
}

Control* HeadlessBackend::find(Window& window, std::string_view name) {
  if (window.closed()) return nullptr;
  Control* control = window.control(name);
  // An unknown name throws, while a control that exists but cannot be reached gives nullptr, so a
  // misspelt name is never taken for a hidden control.
  if (!control) throw std::invalid_argument("no control named " + std::string(name));
  if (!control->shownOnScreen() || !control->enabledOnScreen() || !window.Visible) return nullptr;
  return control;
}

bool HeadlessBackend::click(Window& window, std::string_view name) {
  Control* control = find(window, name);
  if (!control) return false;
  Runtime& rt = Runtime::current();
  if (rt.quitting() || rt.inHandler()) return false;
  rt.windowActivated(window);
  switch (control->kind()) {
    case ControlKind::PushButton:
    case ControlKind::BevelButton:
      rt.controlAction(*control);
      return true;
    case ControlKind::RadioButton:
      rt.radioClicked(static_cast<RadioButton&>(*control));
      return true;
    case ControlKind::Timer:
      return false;
    default: {
      // The press lands on the control's centre, e.g. (125, 110) on a 250 × 220 canvas.
      const int x = control->Width / 2, y = control->Height / 2;
      if (rt.mouseDown(*control, x, y)) rt.mouseUp(x, y);
      return true;
    }
  }
}

bool HeadlessBackend::press(Window& window, std::string_view name, int x, int y) {
  Control* control = find(window, name);
  if (!control) return false;
  Runtime& rt = Runtime::current();
  if (rt.quitting() || rt.inHandler()) return false;
  rt.windowActivated(window);
  rt.mouseDown(*control, x, y);
  return true;
}

void HeadlessBackend::release(int x, int y) { Runtime::current().mouseUp(x, y); }

bool HeadlessBackend::hover(Window& window, std::string_view name) {
  Control* control = find(window, name);
  if (!control) return false;
  // Hovering the hovered control again sends no second MouseEnter.
  if (control == hovered_) return true;
  unhover();
  hovered_ = control;
  Runtime::current().mouseEnter(*control);
  return true;
}

void HeadlessBackend::unhover() {
  Control* was = hovered_;
  // Cleared before the exit runs, so a handler that hovers again finds nothing hovered.
  hovered_ = nullptr;
  if (was) Runtime::current().mouseExit(*was);
}

bool HeadlessBackend::pressReturn(Window& window) {
  if (Runtime::current().quitting() || Runtime::current().inHandler()) return false;
  PushButton* button = window.defaultButton();
  if (!button) return false;
  Runtime::current().controlAction(*button);
  return true;
}

void HeadlessBackend::chooseMenu(std::string_view itemName) { Runtime::current().chooseMenuItem(itemName); }

void HeadlessBackend::requestClose(Window& window) { Runtime::current().closeRequested(window); }

int HeadlessBackend::plays(const SoundData* sound) const {
  int n = 0;
  // Sounds are matched by pointer, not by id.
  for (const auto& e : sounds)
    if (e.kind == SoundEvent::Play && e.sound == sound) ++n;
  return n;
}

void HeadlessBackend::clearRecords() {
  messages.clear();
  sounds.clear();
  spoken.clear();
  urls.clear();
  cursors.clear();
  exceptions.clear();
  refreshed.clear();
  windowsShown.clear();
}

}  // namespace fw
