/*
 * Finds menu items by name, among direct children or depth-first below, takes ownership of
 * appended items, and passes property changes to the backend while a runtime exists.
 */
#include "Menu.h"

#include "Runtime.h"

namespace fw {

MenuItem* MenuItem::Child(std::string_view name) const {
  for (const auto& child : children_)
    if (child->Name == name) return child.get();
  return nullptr;
}

MenuItem* MenuItem::find(std::string_view name) {
  // The item itself is checked first; with duplicate names the first depth-first match wins.
  if (Name == name) return this;
  for (const auto& child : children_)
    if (MenuItem* hit = child->find(name)) return hit;
  return nullptr;
}

void MenuItem::Append(std::unique_ptr<MenuItem> item) {
  if (!item) throw NilObjectException("MenuItem.Append of nil");
  item->parent_ = this;
  children_.push_back(std::move(item));
}

void MenuItem::propertyChanged(Prop which) {
  if (Runtime::exists()) Runtime::current().backend().menuChanged(*this, which);
}

}  // namespace fw
