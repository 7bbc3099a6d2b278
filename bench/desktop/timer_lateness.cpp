// How steadily the desktop backend's timers tick. For each period a
// repeating timer runs for a number of ticks; for every tick after the first
// the interval since the tick before is measured, and its excess over the
// period is that tick's lateness (the first tick is left out: it waits for
// the window to come up). Prints mean, median, 95th percentile and worst
// lateness and the drift of the last tick from the ideal cadence, in
// milliseconds. Then it opens a message box for a second while a 10 ms timer
// is running and prints the CPU time the process used meanwhile: the timer
// must wait for the box without spinning. Run it on a real display or under
// Xvfb:
//   xvfb-run ./desktop_timer_bench [ticks] [period...]
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Desktop.h"
#include "Runtime.h"

namespace {

class Clockwork : public fw::Window {
 public:
  std::string className() const override { return "Clockwork.Clockwork"; }
  fw::StaticText label;
  fw::Timer ticker;
  void Layout() override {
    Width = 200;
    Height = 80;
  }
  void CreateControls() override {
    add(label, "label", nullptr, 10, 10, 180, 20);
    add(ticker, "ticker");
  }
};

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double cpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto toMs = [](timeval t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return toMs(usage.ru_utime) + toMs(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::vector<int> periods;
  for (int i = 2; i < argc; ++i) periods.push_back(std::atoi(argv[i]));
  if (periods.empty()) periods = {10, 15, 25};

  fw::DesktopOptions options;
  options.audioDriver = "dummy";
  fw::DesktopBackend backend(options);
  fw::Runtime runtime(backend);
  Clockwork& window = runtime.implicitInstance<Clockwork>();

  std::printf("%-8s %6s %8s %8s %8s %8s %10s\n", "period", "ticks", "mean", "median", "p95", "worst", "drift");
  for (int period : periods) {
    std::vector<Clock::time_point> at;
    at.reserve(ticks + 1);
    window.ticker.Action = [&] {
      at.push_back(Clock::now());
      // Something to draw each tick, as the game's flashes do.
      window.label.Text = fw::Str(std::int64_t(at.size()));
      if (int(at.size()) == ticks + 1) {
        window.ticker.Mode = 0;
        QCoreApplication::exit(0);
      }
    };
    window.ticker.Period = period;
    window.ticker.Mode = 2;
    QApplication::exec();
    std::vector<double> late;
    for (std::size_t i = 1; i < at.size(); ++i) late.push_back(ms(at[i] - at[i - 1]) - period);
    const double drift = ms(at.back() - at.front()) - double(ticks) * period;
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : late) sum += v;
    std::printf("%-8d %6d %8.3f %8.3f %8.3f %8.3f %10.3f\n", period, ticks, sum / late.size(),
                sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100], sorted.back(), drift);
  }

  // A message box held open for a second while a fast timer wants to tick.
  int ticksWhileOpen = 0;
  bool open = false;
  double cpuDuring = 0;
  window.ticker.Action = [&] {
    if (open) ++ticksWhileOpen;
  };
  QTimer::singleShot(50, [&] {
    // Runs the box from inside a handler, as the game does.
    runtime.dispatch([&] {
      QTimer::singleShot(1000, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
      });
      open = true;
      const double before = cpuMs();
      fw::MsgBox("held open for a second");
      cpuDuring = cpuMs() - before;
      open = false;
    });
    QCoreApplication::exit(0);
  });
  window.ticker.Period = 10;
  window.ticker.Mode = 2;
  QApplication::exec();
  window.ticker.Mode = 0;
  std::printf("message box open 1000 ms with a 10 ms timer: %.1f ms CPU, %d ticks ran while open\n", cpuDuring,
              ticksWhileOpen);
  return 0;
}
