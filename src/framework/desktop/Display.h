// Whether the desktop can show windows at all. Without a display the toolkit
// aborts with a signal and lines of its own, so the program asks first and,
// when there is none, says so in one line and ends normally.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

// What became of an attempt to connect to an X display.
enum class XAnswer {
  connected,
  refused,  // no server there, or it turned the client away
  silent,   // it took the connection and said nothing in time
};

struct DisplayProbes {
  // Can a client connect to this X display ("DISPLAY" syntax)?
  std::function<XAnswer(const std::string& display)> x11;
  // Can a client connect to the Wayland compositor at this socket path?
  std::function<bool(const std::string& socket)> wayland;
};

// How long the real X probe waits for the server's answer.
inline constexpr int kXAnswerSeconds = 5;

// The probes that really connect. The Wayland probe disconnects at once; a
// successful X probe leaves its connection in `keep`, to be let go once the
// toolkit has connected: an X server whose last client leaves resets itself,
// and the toolkit would wait for that reset (about 20 ms at every start).
// An X server that takes the connection and does not answer within
// kXAnswerSeconds counts as silent; its attempt is left waiting, as the
// program is about to end.
DisplayProbes systemDisplayProbes(std::shared_ptr<void>& keep);

// Why no window can be shown, as one line for the user; empty when a display
// is usable. `arguments` are the program's command-line arguments after its
// name, `env` reads an environment variable (nullptr when unset). The
// platform is the one the toolkit is told to use: its "-platform NAME"
// option, else QT_QPA_PLATFORM (a list separated by ';' is tried in order),
// else X11 or Wayland, whichever is there. The X display is the one in the
// X platform's "-display NAME" option, else DISPLAY. Options are read as the
// toolkit reads them (see Display.cpp). Platforms without a display server
// (offscreen, VNC, framebuffer) are the toolkit's to judge and count as
// usable.
std::string displayProblem(const std::vector<std::string>& arguments,
                           const std::function<const char*(const char*)>& env, const DisplayProbes& probes);

// The same for this process's command line and environment, with the real probes.
std::string displayProblem(int argc, char** argv, std::shared_ptr<void>& keep);

}  // namespace fw
