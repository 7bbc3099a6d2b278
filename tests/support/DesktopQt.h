// What the desktop tests share: the one QApplication of the test binary, and
// a look at whether a child process has been reaped.
#pragma once

#include <QApplication>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

namespace testing_support {

// One QApplication for the whole test binary, made only when a desktop test
// runs: the other tests in the binary have no use for Qt.
inline void ensureQt() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "memgame_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// True when the process is no child of ours, alive or a zombie.
inline bool reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace testing_support
