// Whether the desktop has a display to show the game on, decided from the
// command line and the environment before the toolkit starts. The probes are
// stand-ins that know one X display, one X display that never answers and one
// Wayland socket.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Display.h"

namespace {

// The probe answers that the cases below depend on: the X probe reports ":5" as connected, ":6" as
// silent and any other name as refused, and the Wayland probe accepts only the one socket path
// "/run/user/1000/wayland-1".
const fw::DisplayProbes kProbes{
    [](const std::string& display) {
      // For example, ":999" fails both comparisons and so gives refused, which shows up as "cannot
      // connect to the X display" in the expected messages.
      return display == ":5" ? fw::XAnswer::connected : display == ":6" ? fw::XAnswer::silent : fw::XAnswer::refused;
    },
    [](const std::string& socket) { return socket == "/run/user/1000/wayland-1"; },
};

// Runs displayProblem against a private environment built from the map rather than the process
// environment, so each case sees only the variables it lists.
std::string problemWith(const std::map<std::string, std::string>& vars, const std::vector<std::string>& args) {
  return fw::displayProblem(
      args,
      [&vars](const char* name) {
        // A name missing from the map yields nullptr, which is how an unset variable is reported;
        // the "empty DISPLAY" case expects an empty value to give the same message as an unset
        // one.
        const auto it = vars.find(name);
        // The pointer refers into the map owned by the caller, which stays alive for the whole
        // displayProblem call.
        return it == vars.end() ? nullptr : it->second.c_str();
      },
      kProbes);
}

// Every expected failure message is "no display to show the game on (" followed by one or more
// reasons joined by "; " and then this tail, as the "Wayland named but not there" case shows.
const std::string kTail = "); the game needs a graphical desktop";

}  // namespace

// A table-driven test: each case pairs an environment and a command line with the exact message
// expected, or with an empty string when a display is usable.
TEST(DisplayCheck, FindsAUsableDisplayOrSaysWhyThereIsNone) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string problem;  // empty: usable
    // Defaults to empty, so cases that test only the environment can leave it out of their
    // initializer.
    std::vector<std::string> args = {};  // the command line after the program's name
  };
  // Worked Wayland paths as the cases expect them: "wayland-1" under XDG_RUNTIME_DIR
  // "/run/user/1000" gives "/run/user/1000/wayland-1", the only accepted socket; an absolute
  // WAYLAND_DISPLAY is used as it stands; and with WAYLAND_DISPLAY unset the name "wayland-0" is
  // tried.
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
      {"X display that never answers", {{"DISPLAY", ":6"}},
       "no display to show the game on (the X display \":6\" does not answer" + kTail},
      {"silent X display, Wayland there",
       {{"DISPLAY", ":6"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, ""},

      // The toolkit's command-line options, read as the toolkit reads them.
      {"-platform offscreen, nothing set", {}, "", {"-platform", "offscreen"}},
      {"--platform is the same option", {}, "", {"--platform", "offscreen"}},
      {"-platform over QT_QPA_PLATFORM", {{"QT_QPA_PLATFORM", "offscreen"}},
       "no display to show the game on (DISPLAY is not set" + kTail, {"-platform", "xcb"}},
      {"-platform list", {{"DISPLAY", ":5"}}, "", {"-platform", "wayland;xcb"}},
      {"the last -platform counts", {}, "no display to show the game on (DISPLAY is not set" + kTail,
       {"-platform", "offscreen", "somefile", "-platform", "xcb"}},
      {"-platform=NAME is no option", {}, "no display to show the game on (DISPLAY is not set" + kTail,
       {"-platform=offscreen"}},
      {"-platform missing its value", {{"QT_QPA_PLATFORM", "offscreen"}}, "", {"-platform"}},
      {"a title's value is not an option", {}, "no display to show the game on (DISPLAY is not set" + kTail,
       {"-qwindowtitle", "-platform", "offscreen"}},
      {"-title takes a value while xcb comes first", {},
       "no display to show the game on (DISPLAY is not set" + kTail, {"-title", "-platform", "offscreen"}},
      {"-title is no option for other platforms", {{"QT_QPA_PLATFORM", "wayland"}}, "",
       {"-title", "-platform", "offscreen"}},
      {"-display names the X display", {}, "", {"-display", ":5"}},
      {"--display is the same option", {}, "", {"--display", ":5"}},
      {"-display over DISPLAY", {{"DISPLAY", ":5"}},
       "no display to show the game on (cannot connect to the X display \":999\"" + kTail, {"-display", ":999"}},
      {"-display that never answers", {}, "no display to show the game on (the X display \":6\" does not answer" + kTail,
       {"-platform", "xcb", "-display", ":6"}},
      {"empty -display: DISPLAY", {{"DISPLAY", ":5"}}, "", {"-display", ""}},
      {"-display missing its value", {{"DISPLAY", ":5"}}, "", {"-display"}},
      {"-display=NAME is no option", {}, "no display to show the game on (DISPLAY is not set" + kTail,
       {"-display=:5"}},
      {"-name takes a value", {}, "no display to show the game on (DISPLAY is not set" + kTail,
       {"-name", "-display", ":5"}},
      {"-display taken as an icon's value", {{"DISPLAY", ":999"}},
       "no display to show the game on (cannot connect to the X display \":999\"" + kTail,
       {"-qwindowicon", "-display", ":5"}},
      {"-display with offscreen", {}, "", {"-platform", "offscreen", "-display", ":999"}},
  };
  // EXPECT_EQ rather than ASSERT_EQ keeps the loop going after a mismatch, so a single run reports
  // every failing case.
  for (const Case& c : cases) {
    // The case name is streamed into the failure message because all cases share one test and
    // would otherwise be indistinguishable.
    EXPECT_EQ(problemWith(c.env, c.args), c.problem) << c.name;
  }
}
