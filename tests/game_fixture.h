// Shared set-up of the game window tests: a fixture bundle, a seeded headless
// program started for real, and helpers that drive the window as a player.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "MenuBar1.h"
#include "Resources.h"
#include "mGlobals.h"
#include "wMemoryGame.h"

namespace gametest {

using testing_support::Bundle;
using testing_support::Harness;
using testing_support::TempDir;
using Event = fw::HeadlessBackend::SoundEvent;

inline constexpr fw::Color kWhite = fw::RGB(255, 255, 255);
inline constexpr fw::Color kBlack = fw::RGB(0, 0, 0);
inline constexpr fw::Color kGreen = fw::RGB(0, 255, 0);
inline constexpr fw::Color kRed = fw::RGB(255, 0, 0);
inline constexpr fw::Color kLightRed = fw::RGB(255, 100, 100);
inline constexpr fw::Color kBlue = fw::RGB(0, 100, 255);
inline constexpr fw::Color kRightClick = fw::RGB(100, 255, 100);
inline constexpr fw::Color kWrongClick = fw::RGB(255, 100, 100);

inline const char* const kShownCaption = "Click the pictures in the order you were shown.";
inline const char* const kToldCaption = "Click the pictures in the order you were told.";

// A sound event reduced to what the tests compare: kind, sound and time.
struct Heard {
  Event::Kind kind;
  const fw::SoundData* sound;
  std::int64_t time;
  friend bool operator==(const Heard&, const Heard&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Heard& h) {
  return os << (h.kind == Event::Play ? "Play " : "Stop ") << (h.sound ? h.sound->id : 0) << " @" << h.time;
}

inline Heard play(fw::Sound s, std::int64_t t) { return {Event::Play, s.data(), t}; }
inline Heard stop(fw::Sound s, std::int64_t t) { return {Event::Stop, s.data(), t}; }

inline fw::Sound tone(int slot) {
  switch (slot) {
    case 1: return assets::Block1();
    case 2: return assets::Block2();
    case 3: return assets::Block3();
    default: return assets::Block4();
  }
}

class GameTest : public ::testing::Test {
 protected:
  TempDir dir;
  Bundle bundle = testing_support::makeBundle(dir.path());
  std::unique_ptr<Harness> h;
  using Window = class game::wMemoryGame;
  Window* w = nullptr;

  void SetUp() override { start(12345); }

  void TearDown() override {
    if (h) {
      EXPECT_TRUE(h->backend.exceptions.empty()) << h->backend.exceptions.front();
    }
  }

  // Starts the program anew under a seed; the previous run is dropped first.
  void start(std::uint64_t seed) { start(seed, bundle); }
  void start(std::uint64_t seed, const Bundle& b) {
    h.reset();
    h = std::make_unique<Harness>(seed);
    h->use(b);
    ASSERT_TRUE(h->startProgram());
    w = &game::wMemoryGame();
  }

  fw::HeadlessBackend& be() { return h->backend; }
  std::int64_t now() { return be().now(); }

  void finishOpening() {
    be().advance(6 * 450);
    ASSERT_TRUE(mGlobals::bRotateFinished);
  }
  void newGame() { be().chooseMenu("FileNewGame"); }
  void startGame(const std::string& mode = "VoicePattern") {
    finishOpening();
    mGlobals::sGameMode = mode;
    newGame();
    ASSERT_EQ(mGlobals::iRoundNumber, 1);
  }

  bool clickSlot(int n) { return be().click(*w, "Canvas" + std::to_string(n)); }
  void pressShowMe() { ASSERT_TRUE(be().click(*w, "pbShowMe")); }

  // From the press of pbShowMe to the prompt.
  void toPrompt() {
    pressShowMe();
    ASSERT_TRUE(be().advanceUntil([this] { return w->bReadyToAcceptAnswer; }, 2'000'000));
  }
  // Runs the clock until the judge has decided the turn.
  void toJudgement() {
    ASSERT_TRUE(w->tmrCheckAnswer.running());
    ASSERT_TRUE(be().advanceUntil([this] { return !w->tmrCheckAnswer.running(); }, 1'000'000));
  }
  // Clicks the cards of the turn's pattern at the prompt and waits for the judge.
  void answerRight() {
    for (int i = 0; i < w->iStep; ++i) clickSlot(w->iPattern[std::size_t(i)]);
    toJudgement();
  }
  void playPerfectTurn() {
    ASSERT_TRUE(w->pbShowMe.Enabled && w->pbShowMe.Visible);
    toPrompt();
    answerRight();
    ASSERT_TRUE(w->pbShowMe.Enabled) << "a perfect turn was not matched";
  }
  // A slot that may be clicked now but is not the one the pattern asks for at index i.
  int wrongSlotAt(int i) {
    const int right = w->iPattern[std::size_t(i)];
    for (int n = 1; n <= 4; ++n)
      if (n != right && w->slot(n).reclick) return n;
    return right % 4 + 1;
  }

  std::vector<Heard> heard() const {
    std::vector<Heard> out;
    for (const auto& e : h->backend.sounds) out.push_back({e.kind, e.sound, e.time});
    return out;
  }
  int playsSince(std::size_t from) const {
    int n = 0;
    for (std::size_t i = from; i < h->backend.sounds.size(); ++i) n += h->backend.sounds[i].kind == Event::Play;
    return n;
  }
  fw::Rectangle& frame(int n) { return w->slot(n).frame; }
  std::vector<fw::Color> frames() { return {frame(1).FillColor, frame(2).FillColor, frame(3).FillColor, frame(4).FillColor}; }

  // Pattern invariants: slots 1..4, no entry equal to the one before it.
  static void expectPatternValid(const Window& g) {
    for (std::size_t i = 0; i < g.iPattern.size(); ++i) {
      ASSERT_GE(g.iPattern[i], 1) << i;
      ASSERT_LE(g.iPattern[i], 4) << i;
      if (i > 0) {
        ASSERT_NE(g.iPattern[i], g.iPattern[i - 1]) << i;
      }
    }
  }
};

}  // namespace gametest
