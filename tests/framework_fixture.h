// Small windows and an application made only for the framework's own tests,
// so that the framework is exercised without the game on top of it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "Runtime.h"

namespace fwtest {

// What happened, in order, across the application and every test window.
inline std::vector<std::string>& events() {
  static std::vector<std::string> log;
  return log;
}
inline void note(std::string what) { events().push_back(std::move(what)); }

inline std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

class TestApp : public fw::Application {
 public:
  std::function<void()> onOpen;
  std::function<void()> onEnableMenuItems;
  void Event_Open() override {
    note("app.Open");
    if (onOpen) onOpen();
  }
  void Event_EnableMenuItems() override {
    note("app.EnableMenuItems");
    if (onEnableMenuItems) onEnableMenuItems();
  }
};

// Records each building step; tests hook Open and count destructions.
class LifeWindow : public fw::Window {
 public:
  static inline int destroyed = 0;
  static inline std::function<void(LifeWindow&)> onOpen;
  static inline fw::MenuBar* bar = nullptr;

  ~LifeWindow() override {
    ++destroyed;
    note("life.Destroyed");
  }
  std::string className() const override { return "LifeWindow.LifeWindow"; }
  void Layout() override {
    note("life.Layout");
    Title = "Life";
    MenuBar = bar;
  }
  void CreateControls() override {
    note("life.CreateControls");
    add(button, "Button", nullptr, 10, 10, 80, 20);
    add(canvas, "Canvas", nullptr, 10, 40, 80, 80);
    add(timer, "Timer");
  }
  void AddMenuHandlers() override { note("life.AddMenuHandlers"); }
  void Event_Open() override {
    note("life.Open");
    if (onOpen) onOpen(*this);
  }
  void Event_EnableMenuItems() override { note("life.EnableMenuItems"); }

  fw::PushButton button;
  fw::Canvas canvas;
  fw::Timer timer;
};

// A second class, to have two windows open at once.
class OtherWindow : public fw::Window {
 public:
  std::string className() const override { return "OtherWindow.OtherWindow"; }
  void Event_Open() override { note("other.Open"); }
};

// Three timers whose ticks are logged as "A@<time>".
class TimerWindow : public fw::Window {
 public:
  std::string className() const override { return "TimerWindow.TimerWindow"; }
  void CreateControls() override {
    add(A, "A");
    add(B, "B");
    add(C, "C");
  }
  fw::Timer A, B, C;
};

// One control of every kind; radios r1..r3 sit in group g1, s1..s2 in g2.
class ControlsWindow : public fw::Window {
 public:
  std::string className() const override { return "ControlsWindow.ControlsWindow"; }
  void CreateControls() override {
    add(label, "Label", nullptr, 0, 0, 100, 20);
    add(ok, "Ok", nullptr, 0, 30, 60, 20);
    add(cancel, "Cancel", nullptr, 70, 30, 60, 20);
    add(bevel, "Bevel", nullptr, 140, 30, 60, 20);
    add(canvas, "Canvas", nullptr, 0, 60, 100, 80);
    add(rect, "Rect", nullptr, 110, 60, 40, 40);
    add(field, "Field", nullptr, 0, 150, 200, 60);
    add(g1, "G1", nullptr, 0, 220, 100, 100);
    add(r1, "R1", &g1, 5, 230, 80, 20);
    add(r2, "R2", &g1, 5, 250, 80, 20);
    add(r3, "R3", &g1, 5, 270, 80, 20);
    add(g2, "G2", nullptr, 110, 220, 100, 100);
    add(s1, "S1", &g2, 115, 230, 80, 20);
    add(s2, "S2", &g2, 115, 250, 80, 20);
    add(inner, "Inner", &g2, 115, 280, 40, 20);
    ok.Default = true;
  }
  fw::StaticText label;
  fw::PushButton ok, cancel;
  fw::BevelButton bevel;
  fw::Canvas canvas;
  fw::Rectangle rect;
  fw::EditField field;
  fw::GroupBox g1, g2;
  fw::RadioButton r1, r2, r3, s1, s2;
  fw::PushButton inner;
};

// A seeded headless runtime with the test application; start() runs the
// Open events and leaves the (headless) loop returned, ready to be driven.
class FrameworkTest : public ::testing::Test {
 protected:
  FrameworkTest() {
    events().clear();
    LifeWindow::destroyed = 0;
    LifeWindow::onOpen = nullptr;
    LifeWindow::bar = nullptr;
  }
  ~FrameworkTest() override {
    rt.releaseWindows();
    rt.setApplication(nullptr);
    LifeWindow::onOpen = nullptr;
    LifeWindow::bar = nullptr;
  }

  void start() {
    rt.setApplication(&app);
    rt.run();
  }
  std::string stamp(const std::string& name) { return name + "@" + std::to_string(backend.now()); }
  std::function<void()> logTick(const std::string& name) {
    return [this, name] { note(stamp(name)); };
  }

  testing_support::Harness h;
  fw::HeadlessBackend& backend = h.backend;
  fw::Runtime& rt = h.runtime;
  TestApp app;
};

}  // namespace fwtest
