#include "Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

namespace fw {
namespace {

std::string value(const std::function<const char*(const char*)>& env, const char* name) {
  const char* v = env(name);
  return v ? std::string(v) : std::string();
}

// The platform names in a QT_QPA_PLATFORM value, without their arguments
// ("xcb:option" is the platform "xcb").
std::vector<std::string> platformNames(const std::string& spec) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= spec.size()) {
    std::size_t end = spec.find(';', start);
    if (end == std::string::npos) end = spec.size();
    std::string name = spec.substr(start, end - start);
    name = name.substr(0, name.find(':'));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

}  // namespace

DisplayProbes systemDisplayProbes(std::shared_ptr<void>& keep) {
  DisplayProbes probes;
  probes.x11 = [&keep](const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c) != 0) {
      xcb_disconnect(c);  // also frees a connection in the error state
      return false;
    }
    keep.reset(c, [](void* held) { xcb_disconnect(static_cast<xcb_connection_t*>(held)); });
    return true;
  };
  probes.wayland = [](const std::string& socketPath) {
    sockaddr_un address{};
    if (socketPath.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  };
  return probes;
}

std::string displayProblem(const std::function<const char*(const char*)>& env, const DisplayProbes& probes) {
  const std::string requested = value(env, "QT_QPA_PLATFORM");
  std::vector<std::string> platforms = platformNames(requested);
  const bool chosenByUser = !platforms.empty();
  if (!chosenByUser) platforms = {"xcb", "wayland"};

  std::vector<std::string> reasons;
  for (const std::string& platform : platforms) {
    if (platform == "xcb") {
      const std::string display = value(env, "DISPLAY");
      if (display.empty()) {
        reasons.push_back("DISPLAY is not set");
      } else if (!probes.x11(display)) {
        reasons.push_back("cannot connect to the X display \"" + display + "\"");
      } else {
        return {};
      }
    } else if (platform.rfind("wayland", 0) == 0) {
      // As the Wayland client library finds its compositor.
      const std::string named = value(env, "WAYLAND_DISPLAY");
      if (named.empty() && !chosenByUser) continue;  // no Wayland session: not worth a word
      const std::string name = named.empty() ? "wayland-0" : named;
      const std::string runtimeDir = value(env, "XDG_RUNTIME_DIR");
      const std::string socket = name[0] == '/' ? name : runtimeDir.empty() ? std::string() : runtimeDir + "/" + name;
      if (!socket.empty() && probes.wayland(socket)) return {};
      reasons.push_back("cannot connect to the Wayland display \"" + name + "\"");
    } else {
      return {};  // offscreen, VNC, a framebuffer...: no display server to ask
    }
  }
  std::string line = "no display to show the game on (";
  for (std::size_t i = 0; i < reasons.size(); ++i) line += (i ? "; " : "") + reasons[i];
  return line + "); the game needs a graphical desktop";
}

std::string displayProblem(std::shared_ptr<void>& keep) {
  return displayProblem([](const char* name) { return std::getenv(name); }, systemDisplayProbes(keep));
}

}  // namespace fw
