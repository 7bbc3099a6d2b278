/*
 * Builds the program's menu bar on first request and keeps it until released: a File menu with New
 * Game, Quit and Preferences, and a Help menu with Help and About. Each item is made with its
 * name, auto-enable flag, text and shortcut, then appended under its menu. The typed accessors
 * search whichever menu bar the current application holds rather than the stored one, and throw a
 * NilObjectException when the item is missing.
 */
#include "MenuBar1.h"

#include <memory>

#include "App.h"
#include "Runtime.h"

namespace app {

namespace {
std::unique_ptr<class MenuBar1> g_menuBar;

// Item picks the item's subclass, such as QuitMenuItem for "FileQuit", while the caller receives
// the base pointer.
template <class Item>
std::unique_ptr<fw::MenuItem> makeItem(const char* name, bool autoEnable, const char* text, const char* shortcut) {
  auto item = std::make_unique<Item>();
  item->Name = name;
  item->AutoEnable = autoEnable;
  item->Text = text;
  item->KeyboardShortcut = shortcut;
  return item;
}

fw::MenuItem& child(fw::MenuItem& parent, const char* name) {
  fw::MenuItem* item = parent.Child(name);
  if (!item) throw fw::NilObjectException(std::string("menu has no item ") + name);
  return *item;
}

// Throws when there is no application, no menu bar, no item of that name, or an item of another
// type.
template <class Item>
Item& applicationItem(const char* name) {
  fw::Application* application = fw::Runtime::current().application();
  fw::MenuItem* item = application && application->MenuBar ? application->MenuBar->find(name) : nullptr;
  auto* typed = dynamic_cast<Item*>(item);
  if (!typed) throw fw::NilObjectException(std::string("no menu item ") + name);
  return *typed;
}
}  // namespace

void MenuBar1::Constructor() {
  Untitled1();
  Untitled2();
}

// The top-level menu must be appended before child() looks it up, or child() throws.
void MenuBar1::Untitled1() {
  Append(makeItem<fw::MenuItem>("FileMenu", true, "&File", ""));
  child(*this, "FileMenu").Append(makeItem<fw::MenuItem>("FileNewGame", true, "New Game", "Cmd+N"));
  child(*this, "FileMenu").Append(makeItem<fw::QuitMenuItem>("FileQuit", true, "Quit QEL Memory Game", "Cmd+Q"));
  child(*this, "FileMenu").Append(makeItem<fw::PrefsMenuItem>("ApplePreferences", false, "Preferences...", "Cmd+,"));
}

void MenuBar1::Untitled2() {
  Append(makeItem<fw::MenuItem>("HelpMenu", true, "Help", ""));
  child(*this, "HelpMenu").Append(makeItem<fw::MenuItem>("HelpHelp", true, "Help with TAVO QEL Memory Game", "Cmd+?"));
  child(*this, "HelpMenu").Append(makeItem<fw::AppleMenuItem>("AppleAbout", true, "About TAVO QEL Memory Game", ""));
}

// Constructor runs only once, on the first call, so later calls return the same items.
class MenuBar1& MenuBar1() {
  if (!g_menuBar) {
    g_menuBar = std::make_unique<class MenuBar1>();
    g_menuBar->Constructor();
  }
  return *g_menuBar;
}

// After release, the next MenuBar1() call builds a fresh bar.
void ReleaseMenuBar1() { g_menuBar.reset(); }
bool MenuBar1Exists() { return g_menuBar != nullptr; }

fw::QuitMenuItem& FileQuit() { return applicationItem<fw::QuitMenuItem>("FileQuit"); }
fw::AppleMenuItem& AppleAbout() { return applicationItem<fw::AppleMenuItem>("AppleAbout"); }
fw::MenuItem& HelpHelp() { return applicationItem<fw::MenuItem>("HelpHelp"); }
fw::PrefsMenuItem& ApplePreferences() { return applicationItem<fw::PrefsMenuItem>("ApplePreferences"); }

}  // namespace app
