// Menu items and the menu bar. Items are found by Name, which is also the key
// of their handlers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"

namespace fw {

enum class MenuItemKind { Plain, Quit, Preferences, About, Bar };

class MenuItem : public PropertyOwner {
 public:
  MenuItem() = default;
  virtual ~MenuItem() = default;
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  virtual MenuItemKind kind() const { return MenuItemKind::Plain; }

  std::string Name;
  bool AutoEnable = true;  // enabled afresh before each menu update
  Property<std::string> Text{*this, Prop::Text};
  Property<std::string> KeyboardShortcut{*this, Prop::Shortcut};  // "Cmd+N"; Cmd is Ctrl on Linux
  Property<bool> Enabled{*this, Prop::Enabled, true};

  // The direct child of that name, or nullptr.
  MenuItem* Child(std::string_view name) const;
  // The item of that name anywhere below this one, or nullptr.
  MenuItem* find(std::string_view name);
  void Append(std::unique_ptr<MenuItem> item);

  const std::vector<std::unique_ptr<MenuItem>>& children() const { return children_; }
  MenuItem* parentItem() const { return parent_; }

  void propertyChanged(Prop which) override;

 private:
  std::vector<std::unique_ptr<MenuItem>> children_;
  MenuItem* parent_ = nullptr;
};

class QuitMenuItem : public MenuItem {
 public:
  MenuItemKind kind() const override { return MenuItemKind::Quit; }
};
class PrefsMenuItem : public MenuItem {
 public:
  MenuItemKind kind() const override { return MenuItemKind::Preferences; }
};
class AppleMenuItem : public MenuItem {
 public:
  MenuItemKind kind() const override { return MenuItemKind::About; }
};

class MenuBar : public MenuItem {
 public:
  MenuItemKind kind() const override { return MenuItemKind::Bar; }
};

}  // namespace fw
