/*
 * Copies a designed frame into the window's properties, passes Show and Close to the runtime when
 * one exists, finds controls by name and the Return-key button, registers controls and menu
 * handlers, and forwards property changes to the backend only between building and closing.
 */
#include "Window.h"

#include <stdexcept>

#include "Runtime.h"

namespace fw {

Window::Window() = default;
Window::~Window() = default;

void Window::applyFrame(const Frame& f) {
  Width = f.width;
  Height = f.height;
  MinWidth = f.minWidth;
  MinHeight = f.minHeight;
  MaxWidth = f.maxWidth;
  MaxHeight = f.maxHeight;
  Resizeable = f.resizeable;
  Title = f.title;
  HasBackColor = f.hasBackColor;
  BackColor = f.backColor;
  CloseButton = f.closeButton;
  MinimizeButton = f.minimizeButton;
  MaximizeButton = f.maximizeButton;
  Visible = true;
  MenuBarVisible = true;
  Placement = f.placement;
}

void Window::Show() {
  if (Runtime::exists()) Runtime::current().showWindow(*this);
}

void Window::Close() {
  if (Runtime::exists()) Runtime::current().closeWindow(*this);
}

Control* Window::control(std::string_view name) const {
  for (Control* c : controls_)
    if (c->name() == name) return c;
  return nullptr;
}

PushButton* Window::defaultButton() const {
  if (closed_ || !Visible) return nullptr;
  // The first Default push button in attach order that is shown and enabled wins, so a hidden or
  // disabled earlier one lets a later one answer.
  for (Control* c : controls_) {
    if (c->kind() != ControlKind::PushButton || !static_cast<PushButton*>(c)->Default) continue;
    if (c->shownOnScreen() && c->enabledOnScreen()) return static_cast<PushButton*>(c);
  }
  return nullptr;
}

void Window::attach(Control& control, std::string name, Control* parent) {
  if (control.window_) throw std::logic_error("control " + name + " is already part of a window");
  // Names must be unique within a window, because lookup by name returns the first match.
  if (this->control(name)) throw std::logic_error("a window has two controls named " + name);
  control.name_ = std::move(name);
  control.window_ = this;
  control.parent_ = parent;
  // The index is the control's position in attach order, starting at 0.
  control.index_ = int(controls_.size());
  controls_.push_back(&control);
}

void Window::AddMenuHandler(std::string itemName, std::function<bool()> handler) {
  // A second handler for the same item name replaces the first.
  menuHandlers_[std::move(itemName)] = std::move(handler);
}

const std::function<bool()>* Window::menuHandler(std::string_view itemName) const {
  auto it = menuHandlers_.find(itemName);
  return it == menuHandlers_.end() ? nullptr : &it->second;
}

void Window::propertyChanged(Prop which) {
  // Changes made before the backend has built the window, or after it closed, are not sent.
  if (built_ && !closed_ && Runtime::exists()) Runtime::current().backend().windowChanged(*this, which);
}

void Window::controlChanged(Control& control, Prop which) {
  if (built_ && !closed_ && Runtime::exists()) Runtime::current().backend().controlChanged(control, which);
}

}  // namespace fw
