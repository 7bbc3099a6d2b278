// Windows. Each window class has at most one instance at a time, the implicit
// instance, made by Runtime::implicitInstance<W>() (the class's accessor) and
// destroyed when the window is closed.
//
// Building a window runs, in this order: Layout (frame and menu bar),
// CreateControls, AddMenuHandlers, then the Open event. Open never runs before
// the application's own Open event has returned.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Control.h"
#include "Menu.h"
#include "Property.h"
#include "Types.h"

namespace fw {

// The frame of a window as its class designs it.
struct Frame {
  int width = 300, height = 300;
  int minWidth = 64, minHeight = 64, maxWidth = 32000, maxHeight = 32000;
  std::string title;
  bool resizeable = false;
  bool hasBackColor = false;
  Color backColor = RGB(255, 255, 255);
  bool closeButton = true;
  bool minimizeButton = true;
  bool maximizeButton = false;
  int placement = 0;
};

class Window : public PropertyOwner {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Frame.
  Property<fw::MenuBar*> MenuBar{*this, Prop::MenuBar, nullptr};
  Property<int> Width{*this, Prop::Width, 300};
  Property<int> Height{*this, Prop::Height, 300};
  Property<int> MinWidth{*this, Prop::MinWidth, 64};
  Property<int> MinHeight{*this, Prop::MinHeight, 64};
  Property<int> MaxWidth{*this, Prop::MaxWidth, 32000};
  Property<int> MaxHeight{*this, Prop::MaxHeight, 32000};
  Property<std::string> Title{*this, Prop::Title};
  Property<bool> Resizeable{*this, Prop::Resizeable, true};
  Property<bool> HasBackColor{*this, Prop::HasBackColor};
  Property<Color> BackColor{*this, Prop::BackColor, RGB(255, 255, 255)};
  Property<bool> CloseButton{*this, Prop::CloseButton, true};
  Property<bool> MinimizeButton{*this, Prop::MinimizeButton, true};
  Property<bool> MaximizeButton{*this, Prop::MaximizeButton, true};
  Property<bool> Visible{*this, Prop::Visible, true};
  Property<bool> MenuBarVisible{*this, Prop::MenuBarVisible, true};
  Property<int> Placement{*this, Prop::Placement, 0};  // 0 default, 2 centred on the main screen

  // Sets every frame property from the design; the window is visible with
  // its menu bar shown.
  void applyFrame(const Frame& frame);

  // Brings the window to the front and shows it.
  void Show();
  // Closes and destroys the window; its accessor makes a new one next time.
  void Close();

  // The name the class's implicit instance is kept under ("wHelp.wHelp").
  virtual std::string className() const = 0;

  Control* control(std::string_view name) const;
  // The push button that answers the Return key: the default one, while it
  // is shown and enabled; nullptr when there is none.
  PushButton* defaultButton() const;
  const std::vector<Control*>& controls() const { return controls_; }
  bool built() const { return built_; }
  bool closed() const { return closed_; }

  // Menu handlers bound to this window, by item name.
  void AddMenuHandler(std::string itemName, std::function<bool()> handler);
  const std::function<bool()>* menuHandler(std::string_view itemName) const;

  // Events, overridden by each window class.
  virtual void Layout() {}
  virtual void CreateControls() {}
  virtual void AddMenuHandlers() {}
  virtual void Event_Open() {}
  virtual void Event_EnableMenuItems() {}

  void propertyChanged(Prop which) override;
  void controlChanged(Control& control, Prop which);

 protected:
  // Makes a control part of this window under a name, drawn on a parent
  // (nullptr: the window itself), at window coordinates.
  template <class C>
  C& add(C& control, std::string name, Control* parent, int left, int top, int width, int height) {
    attach(control, std::move(name), parent);
    control.Left = left;
    control.Top = top;
    control.Width = width;
    control.Height = height;
    return control;
  }
  // A timer has no place on screen.
  Timer& add(Timer& timer, std::string name) {
    attach(timer, std::move(name), nullptr);
    return timer;
  }

 private:
  friend class Runtime;
  void attach(Control& control, std::string name, Control* parent);

  std::vector<Control*> controls_;
  std::map<std::string, std::function<bool()>, std::less<>> menuHandlers_;
  bool built_ = false;     // the backend has made it
  bool opened_ = false;    // Open has been raised
  bool closed_ = false;
};

}  // namespace fw
