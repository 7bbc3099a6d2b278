// For the start-up benchmark: reports, once, the wall-clock time at which the
// first widget of the process is painted. The game and the bare window it is
// measured against report it alike (bench/desktop/measure.sh).
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdio>
#include <ctime>

namespace fw::desktop {

class FirstPaintReporter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!reported_ && event->type() == QEvent::Paint) {
      reported_ = true;
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      std::fprintf(stderr, "memgame: first paint at %lld ns\n",
                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    }
    return false;
  }

 private:
  bool reported_ = false;
};

}  // namespace fw::desktop
