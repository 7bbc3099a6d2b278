// A property of a framework object: it holds the value (so a value read back
// always equals the one last set) and tells its owner about every assignment,
// so that a backend can mirror it on screen.
#pragma once

#include <concepts>
#include <string>
#include <utility>

namespace fw {

// Every property that a backend may need to mirror.
enum class Prop {
  // geometry and state, shared by all controls
  Left, Top, Width, Height, Visible, Enabled, MouseCursor,
  // text
  Text, Caption, TextColor, TextFont, TextSize, TextAlign, Bold, Italic, Underline, Multiline,
  // kind-specific
  Default, Cancel, Backdrop, FillColor, BorderWidth, TopLeftColor, BottomRightColor, Value, ReadOnly,
  BackColor, Border, ScrollbarVertical,
  // timers
  Mode, Period,
  // windows
  Title, MinWidth, MinHeight, MaxWidth, MaxHeight, Resizeable, HasBackColor, CloseButton,
  MinimizeButton, MaximizeButton, MenuBarVisible, Placement, MenuBar,
  // menu items
  Shortcut,
};

class PropertyOwner {
 public:
  virtual void propertyChanged(Prop which) = 0;

 protected:
  ~PropertyOwner() = default;
};

template <class T>
class Property {
 public:
  Property(PropertyOwner& owner, Prop which, T initial = T{})
      : owner_(&owner), which_(which), value_(std::move(initial)) {}

  Property(const Property&) = delete;

  Property& operator=(const T& v) {
    value_ = v;
    owner_->propertyChanged(which_);
    return *this;
  }
  Property& operator=(const Property& other) { return *this = other.value_; }

  // Sets the value without telling anyone: for construction-time defaults only.
  void initialise(const T& v) { value_ = v; }

  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }

  friend bool operator==(const Property& a, const T& b) { return a.value_ == b; }

  friend std::string operator+(const Property& a, const std::string& b)
    requires std::same_as<T, std::string>
  {
    return a.value_ + b;
  }
  friend std::string operator+(const std::string& a, const Property& b)
    requires std::same_as<T, std::string>
  {
    return a + b.value_;
  }
  friend std::string operator+(const Property& a, const char* b)
    requires std::same_as<T, std::string>
  {
    return a.value_ + b;
  }

 private:
  PropertyOwner* owner_;
  Prop which_;
  T value_;
};

}  // namespace fw
