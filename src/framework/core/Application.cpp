/*
 * Stores menu handlers keyed by item name.
 */
#include "Application.h"

namespace fw {

void Application::AddMenuHandler(std::string itemName, std::function<bool()> handler) {
  // A second handler for the same name replaces the first.
  menuHandlers_[std::move(itemName)] = std::move(handler);
}

const std::function<bool()>* Application::menuHandler(std::string_view itemName) const {
  auto it = menuHandlers_.find(itemName);
  // An unknown name gives nullptr; the std::less<> comparator lets a string_view search without
  // building a string.
  return it == menuHandlers_.end() ? nullptr : &it->second;
}

}  // namespace fw
