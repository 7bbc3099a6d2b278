// What speech costs the event loop, on SDL's dummy device:
//  0. once: from starting the worker to a first word sounding;
//  1. the longest stall of the event loop while a 40-word pattern is
//     synthesised and handed to the mixer: a 1 ms precise timer runs from the
//     Speak call until the pattern sounds, and its worst lateness is the stall
//     (the same timer with nothing spoken gives the floor);
//  2. the time from Speak to the first sample of a one-word text reaching the
//     mixer: to the moment the speech channel starts, and (at most) to the
//     first time the mixer's thread mixes that channel.
// Figures in milliseconds. Run it anywhere (it makes no window):
//   ./desktop_speech_bench [trials]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Audio.h"
#include "Speech.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the loop until done() holds or the limit passes; true when it holds.
template <typename F>
bool spinUntil(F done, int limitMs = 10000) {
  const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

// Lateness of a 1 ms precise timer over [start, stop): the worst and the 99th percentile.
struct Lateness {
  std::vector<double> late;
  QTimer timer;
  Clock::time_point last;
  Lateness() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      late.push_back(ms(now - last) - 1.0);
      last = now;
    });
  }
  void start() {
    late.clear();
    last = Clock::now();
    timer.start();
  }
  void stop() { timer.stop(); }
  double worst() const { return late.empty() ? 0 : *std::max_element(late.begin(), late.end()); }
  double p99() const {
    if (late.empty()) return 0;
    std::vector<double> s = late;
    std::sort(s.begin(), s.end());
    return s[s.size() * 99 / 100];
  }
};

std::atomic<std::int64_t> g_firstMixed{0};

void markMixed(int, void*, int, void*) {
  std::int64_t none = 0;
  g_firstMixed.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int trials = argc > 1 ? std::atoi(argv[1]) : 15;
  const char* words[] = {"basket", "doctor", "cup", "watch", "table", "garden", "pencil", "window"};
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += std::string(i ? " " : "") + words[i % 8];

  fw::desktop::Audio audio("dummy");
  audio.setSuspendDelay(-1);
  if (!audio.open()) return 1;
  // 0. A cold start: the worker is started and loads the voice, then speaks
  //    (the game starts it once its window shows, long before the first Speak).
  {
    const auto begin = Clock::now();
    fw::desktop::Speech cold(audio, MEMGAME_SPEECH_WORKER);
    cold.say("basket", false);
    if (!spinUntil([&] { return audio.speaking(); })) {
      std::fprintf(stderr, "speech does not start\n");
      return 1;
    }
    std::printf("cold start, worker started to one word sounding: %.2f ms\n", ms(Clock::now() - begin));
    audio.stopSpeech();
  }
  fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
  // Warm up: the voice is loaded before anything is timed.
  speech.say("ready", false);
  spinUntil([&] { return audio.speaking(); });
  spinUntil([&] { return !audio.speaking(); });

  // 1. Stall while a 40-word pattern is synthesised.
  Lateness lateness;
  std::vector<double> floorWorst, stallWorst, stallP99;
  for (int t = 0; t < trials; ++t) {
    lateness.start();
    spinUntil([] { return false; }, 300);
    lateness.stop();
    floorWorst.push_back(lateness.worst());

    lateness.start();
    speech.say(pattern, false);
    spinUntil([&] { return audio.speaking(); });
    spinUntil([] { return false; }, 50);  // the hand-over settles
    lateness.stop();
    stallWorst.push_back(lateness.worst());
    stallP99.push_back(lateness.p99());
    audio.stopSpeech();
    spinUntil([&] { return !audio.speaking(); });
  }
  std::printf("40-word pattern (%zu characters), %d trials:\n", pattern.size(), trials);
  std::printf("  event loop stall while it is synthesised: worst %.2f ms, median of worsts %.2f ms, "
              "median p99 %.2f ms\n",
              *std::max_element(stallWorst.begin(), stallWorst.end()), median(stallWorst), median(stallP99));
  std::printf("  the same timer with nothing spoken: worst %.2f ms, median of worsts %.2f ms\n",
              *std::max_element(floorWorst.begin(), floorWorst.end()), median(floorWorst));

  // 2. Speak to the first sample at the mixer, one word.
  std::vector<double> toStart, toMixed;
  for (int t = 0; t < trials; ++t) {
    spinUntil([] { return false; }, 30);
    g_firstMixed = 0;
    const auto begin = Clock::now();
    speech.say("basket", false);
    spinUntil([&] { return audio.speaking(); });
    toStart.push_back(ms(Clock::now() - begin));
    // The audio class sets the speech channel's effects as it starts it, so
    // the mark goes on after that: a buffer mixed in between is missed, and
    // the figure can only come out later than the truth, never earlier.
    Mix_RegisterEffect(0, &markMixed, nullptr, nullptr);  // the speech channel; dropped when it finishes
    spinUntil([] { return g_firstMixed.load() != 0; });
    toMixed.push_back(ms(Clock::duration(g_firstMixed.load()) - begin.time_since_epoch()));
    spinUntil([&] { return !audio.speaking(); });
  }
  std::printf("one word, Speak to the speech channel starting: median %.2f ms, worst %.2f ms\n", median(toStart),
              *std::max_element(toStart.begin(), toStart.end()));
  std::printf("one word, Speak to its first sample mixed: median %.2f ms, worst %.2f ms\n", median(toMixed),
              *std::max_element(toMixed.begin(), toMixed.end()));
  return 0;
}
