// Whether the desktop has a display to show the game on, decided from the
// environment before the toolkit starts. The probes are stand-ins that know
// one X display and one Wayland socket.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Display.h"

namespace {

const fw::DisplayProbes kProbes{
    [](const std::string& display) { return display == ":5"; },
    [](const std::string& socket) { return socket == "/run/user/1000/wayland-1"; },
};

std::string problemWith(const std::map<std::string, std::string>& vars) {
  return fw::displayProblem(
      [&vars](const char* name) {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
      },
      kProbes);
}

const std::string kTail = "); the game needs a graphical desktop";

}  // namespace

TEST(DisplayCheck, FindsAUsableDisplayOrSaysWhyThereIsNone) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string problem;  // empty: usable
  };
  const Case cases[] = {
      {"nothing set", {}, "no display to show the game on (DISPLAY is not set" + kTail},
      {"X display there", {{"DISPLAY", ":5"}}, ""},
      {"X display not there", {{"DISPLAY", ":999"}},
       "no display to show the game on (cannot connect to the X display \":999\"" + kTail},
      {"empty DISPLAY", {{"DISPLAY", ""}}, "no display to show the game on (DISPLAY is not set" + kTail},
      {"Wayland only", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, ""},
      {"Wayland socket by absolute path", {{"WAYLAND_DISPLAY", "/run/user/1000/wayland-1"}}, ""},
      {"Wayland named but not there",
       {{"DISPLAY", ":999"}, {"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}},
       "no display to show the game on (cannot connect to the X display \":999\"; "
       "cannot connect to the Wayland display \"wayland-7\"" + kTail},
      // A platform chosen in QT_QPA_PLATFORM is the only one asked about.
      {"offscreen needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
      {"xcb chosen, only Wayland there",
       {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}},
       "no display to show the game on (DISPLAY is not set" + kTail},
      {"wayland chosen, only X there", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":5"}},
       "no display to show the game on (cannot connect to the Wayland display \"wayland-0\"" + kTail},
      {"wayland chosen and there",
       {{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"WAYLAND_DISPLAY", "wayland-1"}}, ""},
      {"list: the second one usable", {{"QT_QPA_PLATFORM", "wayland;xcb:nograb"}, {"DISPLAY", ":5"}}, ""},
      {"list ending in offscreen", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problemWith(c.env), c.problem) << c.name;
  }
}
