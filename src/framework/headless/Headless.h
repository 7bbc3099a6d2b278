// The headless backend: a virtual clock and a record of everything a person
// would see and hear. Tests drive it: advance the clock, click or hover a
// control by name, choose a menu item, close a window.
//
// Timers on the virtual clock: advance(ms) runs every tick that falls due
// within the next ms milliseconds, in time order (ties in the order the timers
// were started), with the clock standing at each tick's due time while it
// runs. A tick that starts, stops or re-times timers affects the ticks after
// it. Message boxes are recorded and return at once, as if dismissed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime.h"

namespace fw {

class HeadlessBackend : public Backend {
 public:
  struct SoundEvent {
    enum Kind { Play, Stop } kind;
    const SoundData* sound;
    int id;
    std::int64_t time;
  };
  struct CursorEvent {
    std::string window;
    std::string control;
    MouseCursor cursor;
  };
  struct Speech {
    std::string text;
    bool interrupt;
    std::int64_t time;
  };

  // ---- Backend
  std::int64_t now() override { return clock_; }
  void runLoop(Runtime& runtime) override;
  void scheduleWake(std::optional<std::int64_t> due) override { wake_ = due; }
  void quitLoop() override { loopQuit_ = true; }
  void windowShown(Window& window) override;
  void windowClosed(Window& window) override;
  void controlChanged(Control& control, Prop which) override;
  void controlRefresh(Control& control) override;
  void messageBox(const std::string& text) override { messages.push_back(text); }
  void playSound(const SoundData& sound) override;
  void stopSound(const SoundData& sound) override;
  void speak(const std::string& text, bool interrupt) override { spoken.push_back({text, interrupt, clock_}); }
  void showURL(const std::string& url) override { urls.push_back(url); }
  void unhandledException(const std::string& what) override { exceptions.push_back(what); }
  void report(const std::string& line) override { reports.push_back(line); }

  // ---- driving
  // What runLoop does while the loop "runs"; without one it returns at once.
  std::function<void(HeadlessBackend&)> driver;
  // Moves the virtual clock on, running every tick due on the way.
  void advance(std::int64_t ms);
  // Runs ticks until the predicate holds or the time limit passes; true when it held.
  // The predicate is checked between moments: every tick due at the same time
  // runs before it is checked again, as no input can come between them.
  bool advanceUntil(const std::function<bool()>& done, std::int64_t limitMs);

  // A click as a person makes it: only on a control that is shown and
  // enabled in a window that is open. Buttons raise Action, radio buttons are
  // selected, other controls get MouseDown and, if asked for, MouseUp.
  // Returns false when the click could not reach the control.
  bool click(Window& window, std::string_view control);
  bool press(Window& window, std::string_view control, int x = 1, int y = 1);
  void release(int x = 1, int y = 1);
  bool hover(Window& window, std::string_view control);
  void unhover();
  // Return pressed in the window: the visible, enabled default button acts.
  bool pressReturn(Window& window);
  void chooseMenu(std::string_view itemName);
  void requestClose(Window& window);

  // ---- what was seen and heard
  std::vector<std::string> messages;
  std::vector<SoundEvent> sounds;
  std::vector<Speech> spoken;
  std::vector<std::string> urls;
  std::vector<CursorEvent> cursors;
  std::vector<std::string> exceptions;
  std::vector<std::string> reports;  // lines the desktop would write on stderr
  std::vector<std::string> refreshed;  // "window.control" of each Refresh
  std::vector<std::string> windowsShown;  // class names, in order
  bool loopRan() const { return loopRan_; }
  bool loopQuit() const { return loopQuit_; }
  std::optional<std::int64_t> wake() const { return wake_; }

  // Plays of one sound (by its data), in order.
  int plays(const SoundData* sound) const;
  void clearRecords();

 private:
  Control* find(Window& window, std::string_view name);
  std::int64_t clock_ = 0;
  std::optional<std::int64_t> wake_;
  bool loopRan_ = false;
  bool loopQuit_ = false;
  Control* hovered_ = nullptr;
  Runtime* runtime_ = nullptr;
};

}  // namespace fw
