// Whether the desktop can show windows at all. Without a display the toolkit
// aborts with a signal and lines of its own, so the program asks first and,
// when there is none, says so in one line and ends normally.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fw {

struct DisplayProbes {
  // Can a client connect to this X display ("DISPLAY" syntax)?
  std::function<bool(const std::string& display)> x11;
  // Can a client connect to the Wayland compositor at this socket path?
  std::function<bool(const std::string& socket)> wayland;
};

// The probes that really connect. The Wayland probe disconnects at once; a
// successful X probe leaves its connection in `keep`, to be let go once the
// toolkit has connected: an X server whose last client leaves resets itself,
// and the toolkit would wait for that reset (about 20 ms at every start).
DisplayProbes systemDisplayProbes(std::shared_ptr<void>& keep);

// Why no window can be shown, as one line for the user; empty when a display
// is usable. `env` reads an environment variable (nullptr when unset). The
// platform is the one the toolkit is told to use in QT_QPA_PLATFORM (a list
// separated by ';' is tried in order), else X11 or Wayland, whichever is
// there. Platforms without a display server (offscreen, VNC, framebuffer)
// are the toolkit's to judge and count as usable.
std::string displayProblem(const std::function<const char*(const char*)>& env, const DisplayProbes& probes);

// The same for this process's environment, with the real probes.
std::string displayProblem(std::shared_ptr<void>& keep);

}  // namespace fw
