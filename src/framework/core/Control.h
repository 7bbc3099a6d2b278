// Controls: the named parts of a window. Every property lives here, in the
// model; a backend only mirrors it.
#pragma once

#include <functional>
#include <string>

#include "Media.h"
#include "Property.h"
#include "Types.h"

namespace fw {

class Window;

enum class ControlKind {
  StaticText, PushButton, BevelButton, Canvas, Rectangle, EditField, RadioButton, GroupBox, Timer
};

const char* kindName(ControlKind kind);

class Control : public PropertyOwner {
 public:
  explicit Control(ControlKind kind);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Window* window() const { return window_; }
  Control* parent() const { return parent_; }
  // Position in the window's creation order (stacking: later lies above).
  int index() const { return index_; }

  // True when this control and every parent are visible / enabled.
  bool shownOnScreen() const;
  bool enabledOnScreen() const;

  Property<int> Left{*this, Prop::Left};
  Property<int> Top{*this, Prop::Top};
  Property<int> Width{*this, Prop::Width};
  Property<int> Height{*this, Prop::Height};
  Property<bool> Visible{*this, Prop::Visible, true};
  Property<bool> Enabled{*this, Prop::Enabled, true};
  Property<fw::MouseCursor> MouseCursor{*this, Prop::MouseCursor, fw::MouseCursor::StandardPointer};

  // Asks the backend to draw the control again now.
  void Refresh(bool eraseBackground = true);

  // Events. A handler left empty means the control ignores the event.
  std::function<void()> Action;
  std::function<bool(int x, int y)> MouseDown;  // true: this press's release comes as MouseUp
  std::function<void(int x, int y)> MouseUp;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;

  void propertyChanged(Prop which) override;

 private:
  friend class Window;
  ControlKind kind_;
  std::string name_;
  Window* window_ = nullptr;
  Control* parent_ = nullptr;
  int index_ = -1;
};

// How a label's text looks, as a window's design gives it.
struct TextStyle {
  std::string font = "System";
  int size = 12;
  Color color = RGB(0, 0, 0);
  int align = AlignLeft;
  bool multiline = false;
  bool underline = false;
};

class StaticText : public Control {
 public:
  StaticText() : Control(ControlKind::StaticText) {}
  // Sets font, size, colour, alignment, line mode and underline from a style.
  void applyStyle(const TextStyle& style);
  Property<std::string> Text{*this, Prop::Text};
  Property<Color> TextColor{*this, Prop::TextColor, RGB(0, 0, 0)};
  Property<std::string> TextFont{*this, Prop::TextFont, "System"};
  Property<int> TextSize{*this, Prop::TextSize, 12};
  Property<int> TextAlign{*this, Prop::TextAlign, AlignLeft};
  Property<bool> Bold{*this, Prop::Bold};
  Property<bool> Italic{*this, Prop::Italic};
  Property<bool> Underline{*this, Prop::Underline};
  Property<bool> Multiline{*this, Prop::Multiline};
};

class PushButton : public Control {
 public:
  PushButton() : Control(ControlKind::PushButton) {}
  Property<std::string> Caption{*this, Prop::Caption};
  Property<bool> Default{*this, Prop::Default};  // answers the Return key
  Property<bool> Cancel{*this, Prop::Cancel};
  Property<std::string> TextFont{*this, Prop::TextFont, "System"};
  Property<int> TextSize{*this, Prop::TextSize, 12};
};

class BevelButton : public Control {
 public:
  BevelButton() : Control(ControlKind::BevelButton) {}
  Property<std::string> Caption{*this, Prop::Caption};
  Property<std::string> TextFont{*this, Prop::TextFont, "System"};
  Property<int> TextSize{*this, Prop::TextSize, 12};
};

class Canvas : public Control {
 public:
  Canvas() : Control(ControlKind::Canvas) {}
  Property<Picture> Backdrop{*this, Prop::Backdrop};
};

class Rectangle : public Control {
 public:
  Rectangle() : Control(ControlKind::Rectangle) {}
  Property<Color> FillColor{*this, Prop::FillColor, RGB(255, 255, 255)};
  Property<int> BorderWidth{*this, Prop::BorderWidth, 1};
  Property<Color> TopLeftColor{*this, Prop::TopLeftColor, RGB(0, 0, 0)};
  Property<Color> BottomRightColor{*this, Prop::BottomRightColor, RGB(0, 0, 0)};
};

// A text field; the system uses it read-only, as a scrolling text pane.
class EditField : public Control {
 public:
  EditField() : Control(ControlKind::EditField) {}
  Property<std::string> Text{*this, Prop::Text};
  Property<std::string> TextFont{*this, Prop::TextFont, "System"};
  Property<int> TextSize{*this, Prop::TextSize, 12};
  Property<Color> TextColor{*this, Prop::TextColor, RGB(0, 0, 0)};
  Property<Color> BackColor{*this, Prop::BackColor, RGB(255, 255, 255)};
  Property<int> TextAlign{*this, Prop::TextAlign, AlignLeft};
  Property<bool> ReadOnly{*this, Prop::ReadOnly};
  Property<bool> Multiline{*this, Prop::Multiline};
  Property<bool> Border{*this, Prop::Border, true};
  Property<bool> ScrollbarVertical{*this, Prop::ScrollbarVertical};
};

// Radio buttons that share a parent form one exclusive group: setting one's
// Value to true clears the others.
class RadioButton : public Control {
 public:
  RadioButton() : Control(ControlKind::RadioButton) {}
  Property<std::string> Caption{*this, Prop::Caption};
  Property<bool> Value{*this, Prop::Value};
  Property<std::string> TextFont{*this, Prop::TextFont, "System"};
  Property<int> TextSize{*this, Prop::TextSize, 12};

  void propertyChanged(Prop which) override;
};

class GroupBox : public Control {
 public:
  GroupBox() : Control(ControlKind::GroupBox) {}
  Property<std::string> Caption{*this, Prop::Caption};
  Property<std::string> TextFont{*this, Prop::TextFont, "System"};
  Property<int> TextSize{*this, Prop::TextSize, 12};
};

// A timer of a window. Mode 0 is off, 1 fires once, 2 repeats every Period
// milliseconds (at least 1). See Runtime.h for the scheduling rules.
class Timer : public Control {
 public:
  Timer() : Control(ControlKind::Timer) { Visible.initialise(false); }
  ~Timer() override;
  Property<int> Mode{*this, Prop::Mode, 0};
  Property<int> Period{*this, Prop::Period, 1000};

  void propertyChanged(Prop which) override;

  // Scheduling state, owned by the runtime.
  bool running() const { return running_; }
  std::int64_t due() const { return due_; }

 private:
  friend class Runtime;
  bool running_ = false;
  std::int64_t due_ = 0;
  std::uint64_t order_ = 0;  // start order, breaks ties between equal due times
};

}  // namespace fw
