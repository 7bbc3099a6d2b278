#include "Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

// "--name" is the same option as "-name" to the toolkit.
std::string optionName(const std::string& arg) { return arg.rfind("--", 0) == 0 ? arg.substr(1) : arg; }

struct ToolkitOptions {
  std::optional<std::string> platform;  // -platform NAME
  std::optional<std::string> display;   // -display NAME (the X platform's)
};

// The options as the toolkit reads them. The application object first takes
// out its own: a later "-platform" wins over an earlier one, the value is the
// next argument ("-platform=NAME" is no option), an option missing its value
// is dropped, and the options that take a value consume the next argument
// whatever it is ("-geometry", "-title" and "-icon" only while the platform
// named so far begins with "xcb"). The X platform then reads "-display",
// "-name" and "-visual" in what is left, a value again the next argument.
ToolkitOptions toolkitOptions(const std::vector<std::string>& args, const std::string& platformFromEnv) {
  ToolkitOptions options;
  std::string platform = platformFromEnv.empty() ? "xcb" : platformFromEnv;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].empty() || args[i][0] != '-') {
      rest.push_back(args[i]);
      continue;
    }
    const std::string name = optionName(args[i]);
    const bool xcbFirst = platform.rfind("xcb", 0) == 0;
    if (name == "-platform") {
      if (++i < args.size()) options.platform = platform = args[i];
    } else if (name == "-platformpluginpath" || name == "-platformtheme" || name == "-qwindowgeometry" ||
               name == "-qwindowtitle" || name == "-qwindowicon" ||
               (xcbFirst && (name == "-geometry" || name == "-title" || name == "-icon"))) {
      ++i;
    } else {
      rest.push_back(args[i]);
    }
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string name = optionName(rest[i]);
    const bool hasValue = i + 1 < rest.size();
    if (name == "-display" && hasValue) {
      options.display = rest[++i];
    } else if ((name == "-name" || name == "-visual") && hasValue) {
      ++i;
    }
  }
  return options;
}

// xcb_connect, given up on after a while. The connection is made on a thread
// of its own, as the library waits for the server's first answer without a
// limit; when that does not come in time the thread is left waiting and, if
// the answer ever comes, lets go of the connection it made.
XAnswer connectX(const std::string& display, std::shared_ptr<void>& keep) {
  struct Attempt {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;
  };
  const auto attempt = std::make_shared<Attempt>();
  const auto connect = [attempt, display] {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const std::lock_guard lock(attempt->mutex);
    if (attempt->abandoned) {
      xcb_disconnect(c);
      return;
    }
    attempt->connection = c;
    attempt->finished = true;
    attempt->done.notify_one();
  };
  try {
    std::thread(connect).detach();
  } catch (const std::system_error&) {
    connect();  // no thread to be had: wait as the library does
  }

  std::unique_lock lock(attempt->mutex);
  if (!attempt->done.wait_for(lock, std::chrono::seconds(kXAnswerSeconds), [&] { return attempt->finished; })) {
    attempt->abandoned = true;
    return XAnswer::silent;
  }
  xcb_connection_t* c = attempt->connection;
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);  // also frees a connection in the error state
    return XAnswer::refused;
  }
  keep.reset(c, [](void* held) { xcb_disconnect(static_cast<xcb_connection_t*>(held)); });
  return XAnswer::connected;
}

}  // namespace

DisplayProbes systemDisplayProbes(std::shared_ptr<void>& keep) {
  DisplayProbes probes;
  probes.x11 = [&keep](const std::string& display) { return connectX(display, keep); };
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

std::string displayProblem(const std::vector<std::string>& arguments,
                           const std::function<const char*(const char*)>& env, const DisplayProbes& probes) {
  const std::string fromEnv = value(env, "QT_QPA_PLATFORM");
  const ToolkitOptions options = toolkitOptions(arguments, fromEnv);
  const std::string requested = options.platform.value_or(fromEnv);
  std::vector<std::string> platforms = platformNames(requested);
  const bool chosenByUser = !platforms.empty();
  if (!chosenByUser) platforms = {"xcb", "wayland"};

  std::vector<std::string> reasons;
  for (const std::string& platform : platforms) {
    if (platform == "xcb") {
      // An empty "-display" is no name: the X library then reads DISPLAY.
      const std::string display =
          options.display && !options.display->empty() ? *options.display : value(env, "DISPLAY");
      if (display.empty()) {
        reasons.push_back("DISPLAY is not set");
        continue;
      }
      switch (probes.x11(display)) {
        case XAnswer::connected: return {};
        case XAnswer::refused: reasons.push_back("cannot connect to the X display \"" + display + "\""); break;
        case XAnswer::silent: reasons.push_back("the X display \"" + display + "\" does not answer"); break;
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

std::string displayProblem(int argc, char** argv, std::shared_ptr<void>& keep) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return displayProblem(arguments, [](const char* name) { return std::getenv(name); }, systemDisplayProbes(keep));
}

}  // namespace fw
