// The application object: its menu bar, its menu handlers and its events.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "Menu.h"

namespace fw {

class Application {
 public:
  Application() = default;
  virtual ~Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  fw::MenuBar* MenuBar = nullptr;

  // Raised once, before any window's Open.
  virtual void Event_Open() {}
  // Raised whenever the menu items are brought up to date.
  virtual void Event_EnableMenuItems() {}

  void AddMenuHandler(std::string itemName, std::function<bool()> handler);
  const std::function<bool()>* menuHandler(std::string_view itemName) const;

 private:
  std::map<std::string, std::function<bool()>, std::less<>> menuHandlers_;
};

}  // namespace fw
