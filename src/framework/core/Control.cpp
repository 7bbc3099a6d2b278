/*
 * Implements control behaviour that reaches past the control itself: visibility and enabling
 * through the parent chain, redraws and property changes passed to the window, exclusive radio
 * groups, and timer changes passed to the runtime.
 */
#include "Control.h"

#include "Runtime.h"
#include "Window.h"

namespace fw {

const char* kindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::StaticText: return "StaticText";
    case ControlKind::PushButton: return "PushButton";
    case ControlKind::BevelButton: return "BevelButton";
    case ControlKind::Canvas: return "Canvas";
    case ControlKind::Rectangle: return "Rectangle";
    case ControlKind::EditField: return "EditField";
    case ControlKind::RadioButton: return "RadioButton";
    case ControlKind::GroupBox: return "GroupBox";
    case ControlKind::Timer: return "Timer";
  }
  // Reached only for a value outside the listed enumerators.
  return "Control";
}

Control::Control(ControlKind kind) : kind_(kind) {}
Control::~Control() = default;

bool Control::shownOnScreen() const {
  // Walks up the parents to the root, so any hidden ancestor hides this control.
  for (const Control* c = this; c; c = c->parent_)
    if (!c->Visible) return false;
  return true;
}

bool Control::enabledOnScreen() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->Enabled) return false;
  return true;
}

void Control::Refresh(bool) {
  // Does nothing before the window is built or when no runtime exists; the flag argument is
  // ignored.
  if (window_ && window_->built() && Runtime::exists()) Runtime::current().backend().controlRefresh(*this);
}

void Control::propertyChanged(Prop which) {
  if (window_) window_->controlChanged(*this, which);
}

void StaticText::applyStyle(const TextStyle& style) {
  TextFont = style.font;
  TextSize = style.size;
  TextColor = style.color;
  TextAlign = style.align;
  Multiline = style.multiline;
  Underline = style.underline;
}

void RadioButton::propertyChanged(Prop which) {
  Control::propertyChanged(which);
  // A button turning off returns here, so only a button set to true clears the other radio buttons
  // under the same parent.
  if (which != Prop::Value || !Value || !window()) return;
  for (Control* other : window()->controls()) {
    if (other == this || other->kind() != ControlKind::RadioButton || other->parent() != parent()) continue;
    auto& radio = static_cast<RadioButton&>(*other);
    if (radio.Value) radio.Value = false;
  }
}

Timer::~Timer() {
  // Tells the runtime to forget this timer, but only while a runtime still exists.
  if (Runtime::exists()) Runtime::current().forgetTimer(*this);
}

void Timer::propertyChanged(Prop which) {
  // Only mode and period changes go to the runtime. Timers skip Control::propertyChanged, so their
  // window is not told.
  if ((which == Prop::Mode || which == Prop::Period) && Runtime::exists())
    Runtime::current().timerChanged(*this, which);
}

}  // namespace fw
