// Sound and speech on the desktop: effects on SDL_mixer's dummy device, the
// mix that keeps speech above the effects without clipping, and the speech
// worker that must never bring the game down.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <SDL2/SDL_mixer.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Audio.h"
#include "DesktopQt.h"
#include "Executable.h"
#include "Harness.h"
#include "Mixing.h"
#include "ResourceFile.h"
#include "ResourceLayout.h"
#include "Sanitizers.h"
#include "Speech.h"
#include "SpeechWire.h"

using testing_support::ensureQt;
using testing_support::reaped;

// ---------------------------------------------------------------- sound and speech

namespace {

// A mono 16-bit WAV of a tone.
std::shared_ptr<fw::SoundData> tone(double hz, int ms, int id) {
  const int rate = 22050, n = rate * ms / 1000;
  auto sound = std::make_shared<fw::SoundData>();
  sound->id = id;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) samples[std::size_t(i)] = std::int16_t(8000 * std::sin(2 * M_PI * hz * i / rate));
  sound->bytes = testing_support::makeWav(samples, rate);
  return sound;
}

}  // namespace

TEST(DesktopAudio, PlayRestartStopAndOverlapOnTheDummyDevice) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  EXPECT_EQ(audio.driver(), "dummy");
  EXPECT_TRUE(audio.idle());  // nothing plays yet
  auto a = tone(440, 1000, 1), b = tone(660, 120, 2);
  audio.play(*a);
  EXPECT_TRUE(audio.playing(*a));
  EXPECT_FALSE(audio.idle());
  audio.play(*a);  // starts over
  EXPECT_TRUE(audio.playing(*a));
  audio.play(*b);  // a different sound overlaps
  EXPECT_TRUE(audio.playing(*a));
  EXPECT_TRUE(audio.playing(*b));
  audio.stop(*a);
  EXPECT_FALSE(audio.playing(*a));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !audio.playing(*b); }, 2000));
  // With nothing playing the device pauses.
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio.idle(); }, 1000));
}

// Speech in the device's own format plays from the caller's buffer, which is
// swapped for the one the clip before played from; any other format is
// converted as before. Either way the words are heard.
TEST(DesktopAudio, SpeechPlaysInTheDevicesFormatWithoutACopyAndInAnyOtherConverted) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  int rate = 0, channels = 0;
  ASSERT_TRUE(audio.outputFormat(rate, channels));
  auto clip = [](int rate, int channels, int ms) {
    std::vector<std::int16_t> samples(std::size_t(rate * ms / 1000 * channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = std::int16_t(8000 * std::sin(2 * M_PI * 220 * double(i / std::size_t(channels)) / rate));
    std::vector<std::uint8_t> wav = fw::wavHeader(std::uint32_t(samples.size() * 2), rate, channels);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    wav.insert(wav.end(), bytes, bytes + samples.size() * 2);
    return wav;
  };

  std::vector<std::uint8_t> first = clip(rate, channels, 300);
  const std::uint8_t* firstData = first.data();
  audio.playSpeech(first);
  EXPECT_TRUE(audio.speaking());
  EXPECT_TRUE(first.empty()) << "the device's format is played where it lies";

  std::vector<std::uint8_t> second = clip(rate, channels, 300);
  audio.playSpeech(second);
  EXPECT_TRUE(audio.speaking());
  EXPECT_EQ(second.data(), firstData) << "the first clip's buffer comes back once it no longer plays";

  std::vector<std::uint8_t> voice = clip(22050, 1, 300);  // the voice's own format
  const std::size_t size = voice.size();
  audio.playSpeech(voice);
  EXPECT_TRUE(audio.speaking());
  EXPECT_EQ(voice.size(), size) << "a clip that is converted is only read";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !audio.speaking(); }, 2000));
}

TEST(DesktopAudio, AQuietDeviceClosesAndTheNextSoundOpensItAgain) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  audio.setSuspendDelay(50);
  ASSERT_TRUE(audio.open());
  auto a = tone(440, 60, 1);
  audio.play(*a);
  EXPECT_FALSE(audio.suspend()) << "not while something plays";
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio.suspended(); }, 2000));
  audio.play(*a);
  EXPECT_FALSE(audio.suspended());
  EXPECT_TRUE(audio.available());
  EXPECT_TRUE(audio.playing(*a));
  EXPECT_EQ(audio.driver(), "dummy");
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio.suspended(); }, 2000));
}

TEST(DesktopAudio, DamagedSoundPlaysAsSilence) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  fw::SoundData junk;
  junk.bytes = {'R', 'I', 'F', 'F', 1, 2, 3};
  junk.id = 9;
  fw::SoundData empty;
  testing::internal::CaptureStderr();
  audio.play(junk);
  audio.play(empty);
  audio.stop(junk);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(audio.playing(junk));
}

TEST(DesktopAudio, UnknownDriverFallsBackSilentlyWithOneLine) {
  ensureQt();
  testing::internal::CaptureStderr();
  bool on = false;
  {
    fw::desktop::Audio audio("no-such-driver");
    on = audio.open();
    auto a = tone(440, 50, 1);
    audio.play(*a);
    audio.stop(*a);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(on);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("silently"), std::string::npos) << err;
}

// ---- Levels of the mix: the effects at their volume, speech leveled, the
// effects lowered while it plays.

namespace mixing = fw::desktop::mixing;

namespace {

// Speech-like test signal at 22050 Hz: words of a buzzy voiced tone (a pulse
// train of 20 harmonics, gliding pitch, like a glottal source) behind a
// quiet hiss onset, with pauses between the words; scaled so its voiced RMS
// is levelDb.
std::vector<std::int16_t> speechLike(double levelDb) {
  const int rate = 22050;
  std::vector<double> x;
  std::uint32_t noise = 12345;
  for (int word = 0; word < 4; ++word) {
    for (int i = 0; i < rate / 12; ++i) {  // hiss onset, 20 dB down
      noise = noise * 1664525u + 1013904223u;
      x.push_back(0.1 * (double(noise >> 8) / double(1u << 24) - 0.5) * 2);
    }
    const int n = rate * (250 + 60 * word) / 1000;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / n;
      phase += (110.0 + 60.0 * t + 20.0 * word) / rate;
      double v = 0;
      for (int k = 1; k <= 20; ++k) v += std::cos(2 * M_PI * k * phase) / k;
      x.push_back(v * std::min({1.0, t * 12, (1 - t) * 6}));
    }
    x.insert(x.end(), std::size_t(rate / 8), 0.0);  // pause
  }
  std::vector<std::int16_t> probe(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) probe[i] = std::int16_t(std::lround(x[i] * 1000));
  const double scale = 1000 * mixing::dbToGain(levelDb) / mixing::voicedRms(probe.data(), probe.size(), 1, rate);
  std::vector<std::int16_t> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::int16_t(std::clamp(x[i] * scale, -32768.0, 32767.0));
  return out;
}

// The samples SDL_mixer plays for these WAV bytes: converted to the open
// device's rate and channels.
std::vector<std::int16_t> asPlayed(const std::vector<std::uint8_t>& wav) {
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
  if (!chunk) return {};
  const auto* first = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  std::vector<std::int16_t> out(first, first + chunk->alen / 2);
  Mix_FreeChunk(chunk);
  return out;
}

int peakOf(const std::vector<std::int16_t>& s) {
  int peak = 0;
  for (std::int16_t v : s) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

}  // namespace

TEST(DesktopMix, SpeechIsLeveledToItsLoudnessUnderItsPeakLimit) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_TRUE(Mix_QuerySpec(&rate, &format, &channels));
  const int limit = int(std::floor(mixing::dbToGain(mixing::kSpeechPeakDb) * 32767));
  const std::size_t lead = std::size_t(std::lround(mixing::kSpeechLeadSeconds * rate)) * std::size_t(channels);
  // Quiet, as the voice comes, and hot enough that its peaks must be limited.
  for (double inputDb : {-34.0, -21.0, -9.0}) {
    SCOPED_TRACE("input voiced RMS " + std::to_string(inputDb));
    const auto played = asPlayed(testing_support::makeWav(speechLike(inputDb), 22050));
    ASSERT_FALSE(played.empty());
    const auto out = mixing::levelSpeech(played, channels, rate);
    ASSERT_EQ(out.size(), lead + played.size());
    EXPECT_EQ(peakOf({out.begin(), out.begin() + std::ptrdiff_t(lead)}), 0) << "the lead is silent";
    EXPECT_LE(peakOf(out), limit);
    const double level = mixing::gainToDb(mixing::voicedRms(out.data() + lead, out.size() - lead, channels, rate));
    EXPECT_NEAR(level, mixing::kSpeechTargetDb, 1.0);
  }
  // Silence stays silence; a whisper of a clip is raised no more than the cap.
  const std::vector<std::int16_t> silence(4410, 0);
  EXPECT_EQ(peakOf(mixing::levelSpeech(silence, channels, rate)), 0);
  const auto faint = asPlayed(testing_support::makeWav(speechLike(-70), 22050));
  const auto raised = mixing::levelSpeech(faint, channels, rate);
  EXPECT_NEAR(mixing::gainToDb(mixing::voicedRms(raised.data() + lead, raised.size() - lead, channels, rate)),
              -70 + mixing::kSpeechMaxGainDb, 1.0);
}

// The voice starts and stops at whatever level it is at; a jump to or from
// silence clicks. Each case is a clip of tone and silence, every tone cut
// abruptly at its full level: after leveling, the half millisecond of sound
// next to each pause stays under -40 dBFS, and the rest is leveled as before,
// untouched by the fades. A pause is what the ear and any later volume
// change take for one: samples under -60 dBFS, here a faint hiss of a step
// or two of the voice trailing off as well as exact zeros.
TEST(DesktopMix, SpeechFadesInAndOutAtEverySilence) {
  const int rate = 44100, channels = 2;
  struct Case {
    const char* name;
    std::vector<int> ms;  // tone for a positive length, silence for a negative one
    int edges;            // edges between sound and a pause, the clip's two ends among them
    int hissMs = 0;       // each tone trails off into this much faint hiss, then its pause
  };
  const Case cases[] = {
      {"starts abruptly", {300, -50}, 2},
      {"ends abruptly", {-40, 300}, 2},
      {"a pause between words", {200, -60, 200}, 4},
      {"a pause shorter than 20 ms", {200, -8, 200}, 4},
      {"a burst shorter than its fades", {-30, 3, -30}, 2},
      {"two zero samples inside a word are no pause", {200, -2, 200}, 2},
      {"ends abruptly into a faint hiss", {200, -50}, 2, 3},
      {"a faint hiss between words", {200, -6, 200}, 4, 3},
  };
  const int quiet = int(std::lround(mixing::dbToGain(mixing::kSpeechQuietDb) * 32768));
  const std::size_t fade = std::size_t(std::lround(mixing::kSpeechFadeSeconds * rate));
  const std::size_t gap = std::size_t(std::lround(mixing::kSpeechGapSeconds * rate));
  const std::size_t edge = std::size_t(std::lround(0.0005 * rate));
  const std::size_t lead = std::size_t(std::lround(mixing::kSpeechLeadSeconds * rate));
  const int limit = int(std::floor(mixing::dbToGain(mixing::kSpeechPeakDb) * 32767));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 220 Hz voice with two harmonics, its peaks well under the limit once
    // leveled; and which frames lie within a fade of a pause.
    std::vector<std::int16_t> in;
    std::vector<bool> pause;
    std::size_t toneFrames = 0;
    for (int ms : c.ms) {
      const std::size_t frames = std::size_t(std::abs(ms)) * std::size_t(rate) / 1000;
      for (std::size_t f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        const double v = ms < 0 ? 0
                                : 3000 * (std::cos(2 * M_PI * 220 * t) + 0.5 * std::cos(2 * M_PI * 440 * t) +
                                          0.25 * std::cos(2 * M_PI * 660 * t));
        in.insert(in.end(), std::size_t(channels), std::int16_t(std::lround(v)));
      }
      if (ms > 0) toneFrames += frames;
      const std::size_t hiss = ms > 0 ? std::size_t(c.hissMs) * std::size_t(rate) / 1000 : 0;
      for (std::size_t f = 0; f < hiss; ++f) in.insert(in.end(), std::size_t(channels), std::int16_t(f % 2 ? 1 : -1));
      pause.insert(pause.end(), frames, ms < 0 && frames >= gap);
      pause.insert(pause.end(), hiss, true);
    }
    const std::size_t inFrames = pause.size();
    auto nearPause = [&](std::size_t f) {  // the clip's two ends are pauses too
      if (f < fade || f + fade >= inFrames) return true;
      for (std::size_t g = f - fade; g <= f + fade; ++g)
        if (pause[g]) return true;
      return false;
    };

    const auto out = mixing::levelSpeech(in, channels, rate);
    ASSERT_EQ(out.size(), lead * channels + in.size());
    EXPECT_LE(peakOf(out), limit);

    // Every run of silence at least a pause long, the channel's end after
    // the clip among them: the sound next to it on either side.
    std::vector<std::int16_t> heard = out;
    heard.resize(out.size() + gap * channels, 0);
    const std::size_t frames = heard.size() / channels;
    auto silent = [&](std::size_t f) {
      return std::abs(int(heard[f * channels])) < quiet && std::abs(int(heard[f * channels + 1])) < quiet;
    };
    auto peakDb = [&](std::size_t from, std::size_t to) {
      int peak = 0;
      for (std::size_t i = from * channels; i < to * channels; ++i) peak = std::max(peak, std::abs(int(heard[i])));
      return mixing::gainToDb(peak / 32768.0);
    };
    int edges = 0;
    for (std::size_t f = 0; f < frames;) {
      if (!silent(f)) {
        ++f;
        continue;
      }
      std::size_t end = f;
      while (end < frames && silent(end)) ++end;
      if (end - f >= gap) {
        if (f > 0) {
          ++edges;
          EXPECT_LT(peakDb(f - std::min(f, edge), f), -40.0) << "sound stops at frame " << f;
        }
        if (end < frames) {
          ++edges;
          EXPECT_LT(peakDb(end, std::min(frames, end + edge)), -40.0) << "sound starts at frame " << end;
        }
      }
      f = end;
    }
    EXPECT_EQ(edges, c.edges);

    // Away from the pauses the gain is the leveling's, and no sample changes otherwise.
    const double gain = std::clamp(mixing::dbToGain(mixing::kSpeechTargetDb) /
                                       mixing::voicedRms(in.data(), in.size(), channels, rate),
                                   1 / mixing::dbToGain(mixing::kSpeechMaxGainDb),
                                   mixing::dbToGain(mixing::kSpeechMaxGainDb));
    int changed = 0, raised = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
      const double leveled = in[i] * gain, v = out[lead * channels + i];
      if (nearPause(i / channels))
        raised += std::abs(v) > std::abs(leveled) + 1;
      else
        changed += std::abs(v - leveled) > 1;
    }
    EXPECT_EQ(changed, 0) << "samples away from any pause changed";
    EXPECT_EQ(raised, 0) << "samples in a fade louder than leveled";
    if (toneFrames < 4 * fade) continue;  // a burst has no level to speak of
    EXPECT_NEAR(mixing::gainToDb(mixing::voicedRms(out.data(), out.size(), channels, rate)), mixing::kSpeechTargetDb,
                0.5);
  }
}

TEST(DesktopMix, TheEffectsStepBackSmoothlyBeforeTheFirstWord) {
  const int rate = 44100;
  mixing::DuckRamp ramp(rate);
  const double step = (1 - mixing::kDuckGain) / (mixing::kDuckRampSeconds * rate);
  const long lead = std::lround(mixing::kSpeechLeadSeconds * rate);
  float last = ramp.gain();
  long frames = 0;
  while (ramp.gain() > float(mixing::kDuckGain) && frames <= lead) {
    const float g = ramp.next(true);
    EXPECT_LE(last - g, step * 1.001) << "no jump: a jump in gain clicks";
    last = g;
    ++frames;
  }
  EXPECT_FLOAT_EQ(ramp.gain(), float(mixing::kDuckGain));
  EXPECT_LT(frames, lead) << "lowered before the speech clip's lead ends";
  for (int i = 0; i < 100; ++i) ramp.next(true);
  EXPECT_FLOAT_EQ(ramp.gain(), float(mixing::kDuckGain)) << "holds while speech plays";
  frames = 0;
  while (ramp.gain() < 1.0f && frames <= lead) {
    const float g = ramp.next(false);
    EXPECT_LE(g - last, step * 1.001);
    last = g;
    ++frames;
  }
  EXPECT_FLOAT_EQ(ramp.gain(), 1.0f) << "back up once speech has ended";
}

#ifdef MEMGAME_BUNDLE_DIR
// Every effect of the built application, as the mixer plays it: the worst
// overlap the game can make stays below full scale, with and without speech,
// and every effect stays clearly audible below the speech.
TEST(DesktopMix, TheBuiltEffectsLeaveHeadroomForTheLoudestOverlap) {
  const std::filesystem::path app =
      std::filesystem::path(MEMGAME_BUNDLE_DIR) / "TAVO QEL Memory Game.app" / "Contents" / "Resources" /
      "TAVO QEL Memory Game.rsrc";
  auto file = fw::ResourceFile::open(app);
  if (!file) GTEST_SKIP() << "no built application at " << app;
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  // The volumes the mixer was given.
  EXPECT_EQ(Mix_Volume(0, -1), mixing::kFullVolume) << "speech";
  for (int channel = 1; channel < Mix_AllocateChannels(-1); ++channel)
    EXPECT_EQ(Mix_Volume(channel, -1), mixing::kEffectVolume) << "effect channel " << channel;

  struct Level {
    int id;
    int peak;         // at the effect volume, as the mixer scales: s * v / 128
    int duckedPeak;   // and lowered under speech
    double rmsDb;
  };
  std::vector<Level> levels;
  for (int id : {168, 169, 170, 171, 173, 174, 175, 176, 177, 178, 179}) {
    const auto bytes = file->read(fw::rsrc::kTypeSound, std::int16_t(id));
    ASSERT_TRUE(bytes) << "sound " << id;
    const auto played = asPlayed({bytes->begin(), bytes->end()});
    ASSERT_FALSE(played.empty()) << "sound " << id;
    Level level{id, 0, 0, 0};
    double sum = 0;
    for (std::int16_t s : played) {
      const int v = s * mixing::kEffectVolume / 128;
      const int d = int(std::lrint(float(s) * float(mixing::kDuckGain))) * mixing::kEffectVolume / 128;
      level.peak = std::max(level.peak, std::abs(v));
      level.duckedPeak = std::max(level.duckedPeak, std::abs(d));
      sum += double(v) * v;
    }
    level.rmsDb = mixing::gainToDb(std::sqrt(sum / double(played.size())) / 32768);
    std::printf("sound %d: peak %.1f dBFS, RMS %.1f dBFS\n", id, mixing::gainToDb(level.peak / 32768.0),
                level.rmsDb);
    // Quiet next to the words, yet a child hears it.
    EXPECT_GT(level.rmsDb, -32.0) << "sound " << id;
    levels.push_back(level);
  }
  // The overlaps the game makes: the prompt under four quick card tones, the
  // press sound under the first tones of a quick round, the two round-end
  // sounds with the last tone, the wrong answer under the game over, the new
  // game tune over whatever still sounds. None has more than
  // kMostEffectsAtOnce effects, so the loudest that many bound them all.
  auto loudest = [&](auto peakOf) {
    std::vector<int> peaks;
    for (const Level& l : levels) peaks.push_back(peakOf(l));
    std::sort(peaks.rbegin(), peaks.rend());
    int sum = 0;
    for (int i = 0; i < mixing::kMostEffectsAtOnce; ++i) sum += peaks[std::size_t(i)];
    return sum;
  };
  const int effectsOnly = loudest([](const Level& l) { return l.peak; });
  const int speechLimit = int(std::floor(mixing::dbToGain(mixing::kSpeechPeakDb) * 32767));
  const int withSpeech = speechLimit + loudest([](const Level& l) { return l.duckedPeak; });
  std::printf("worst overlap: effects %.2f dBFS, with speech %.2f dBFS\n", mixing::gainToDb(effectsOnly / 32768.0),
              mixing::gainToDb(withSpeech / 32768.0));
  EXPECT_LT(effectsOnly, 32767);
  EXPECT_LT(withSpeech, 32767);

  std::vector<double> rms;
  for (const Level& l : levels) rms.push_back(l.rmsDb);
  std::sort(rms.begin(), rms.end());
  EXPECT_LE(rms[rms.size() / 2], mixing::kSpeechTargetDb) << "speech is the loudest thing in the game";
}
#endif

namespace {

// The texts the speech channel played, in order, until it falls silent.
std::vector<std::string> heardUntilSilent(const fw::desktop::Speech& speech, const fw::desktop::Audio& audio) {
  std::vector<std::string> heard;
  (void)QTest::qWaitFor(
      [&] {
        const std::string& now = speech.sounding();
        if (!now.empty() && (heard.empty() || heard.back() != now)) heard.push_back(now);
        return !heard.empty() && !speech.busy() && !audio.speaking();
      },
      20000);
  return heard;
}

int linesWith(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const std::string kSpeechOff = "memgame: speech is off for the rest of this run: ";

}  // namespace

TEST(DesktopSpeech, QueuedTextsFollowInTurn) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
  speech.say("one", false);
  speech.say("", false);  // gives nothing to say: passed over
  speech.say("two", false);
  EXPECT_EQ(speech.queued(), 2u);  // behind the one being synthesised
  EXPECT_EQ(heardUntilSilent(speech, audio), (std::vector<std::string>{"one", "two"}));
  EXPECT_GT(speech.workerPid(), 0);
  EXPECT_FALSE(speech.off());
}

TEST(DesktopSpeech, InterruptDropsTheQueueAndWhatIsBeingSaid) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
  // While the first text is still being synthesised.
  speech.say("basket doctor cup watch basket doctor cup watch", false);
  speech.say("doctor", false);
  speech.say("cup", true);
  EXPECT_EQ(speech.queued(), 0u);
  EXPECT_EQ(heardUntilSilent(speech, audio), std::vector<std::string>{"cup"});
  // While the first text sounds.
  speech.say("basket doctor cup watch", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio.speaking(); }, 10000));
  speech.say("one", false);
  EXPECT_EQ(speech.queued(), 1u);
  speech.say("watch", true);
  EXPECT_FALSE(audio.speaking());
  EXPECT_EQ(speech.queued(), 0u);
  EXPECT_EQ(heardUntilSilent(speech, audio), std::vector<std::string>{"watch"});
}

// Every way the worker can fail ends the same: speech off with one line,
// the worker reaped, later texts harmless, the sound device untouched.
TEST(DesktopSpeech, AFailingWorkerTurnsSpeechOffWithOneLine) {
  ensureQt();
  struct Case {
    const char* name;
    std::string worker;
    std::function<void(pid_t)> meanwhile;
    std::string why;
  };
  // Fake workers: scripts that read the first request and answer it with
  // $reply, a header in order (magic, then the request's id, rate and
  // channels) but for the frame count that follows it.
  testing_support::TempDir dir;
  const auto fake = [&](const char* name, const std::string& body) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path) << R"sh(#!/bin/bash
request=$(head -c 16 | od -An -v -tx1 | tr -d ' \n')
reply=4d475350${request:0:24}
bytes() { printf "$(sed 's/../\\x&/g' <<< "$1")"; }
)sh" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  };
  // Four billion frames.
  const std::string boaster = fake("boaster", "bytes ${reply}ffffffff\nexec sleep 60\n");
  // 100000 frames, two bytes every 100 ms: each read comes well within the
  // deadline, the whole reply never does.
  const std::string trickle = R"sh(
while :; do bytes 0000; sleep 0.1; done
)sh";
  const std::string slowHeader = fake("slow-header", R"sh(
reply=${reply}a0860100
for ((i = 0; i < ${#reply}; i += 4)); do bytes ${reply:i:4}; sleep 0.1; done
)sh" + trickle);
  const std::string slowSamples = fake("slow-samples", "bytes ${reply}a0860100\n" + trickle);
  const std::vector<Case> cases = {
      {"cannot start", "/nonexistent/memgame-speech", nullptr, "cannot start /nonexistent/memgame-speech"},
      {"claims four billion frames", boaster, nullptr, "damaged reply"},
      {"ends at once", "/bin/false", nullptr, "the speech worker ended (status 1)"},
      {"answers nonsense", "/usr/bin/yes", nullptr, "damaged reply"},
      {"hangs", "/bin/sleep", nullptr, "no answer within"},
      {"trickles its header", slowHeader, nullptr, "did not finish its answer within 670 ms"},
      {"trickles its samples", slowSamples, nullptr, "did not finish its answer within"},
      {"crashes while synthesising", MEMGAME_SPEECH_WORKER, [](pid_t pid) { kill(pid, SIGSEGV); },
       "the speech worker crashed (Segmentation fault)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::desktop::Audio audio("dummy");
    auto sfx = tone(440, 100, 1);
    testing::internal::CaptureStderr();
    pid_t pid = 0;
    {
      fw::desktop::Speech speech(audio, c.worker);
      speech.setDeadline(200);
      speech.say("basket doctor cup watch basket doctor cup watch", false);
      pid = speech.workerPid();
      if (c.meanwhile) c.meanwhile(pid);
      EXPECT_TRUE(QTest::qWaitFor([&] { return speech.off(); }, 10000));
      EXPECT_EQ(speech.workerPid(), 0);
      if (pid > 0) {
        EXPECT_TRUE(reaped(pid));
      }
      speech.say("doctor", false);
      speech.say("cup", true);
      speech.start();
      EXPECT_EQ(speech.queued(), 0u);
      EXPECT_EQ(speech.workerPid(), 0);
      QTest::qWait(50);
      EXPECT_FALSE(audio.speaking());
      audio.play(*sfx);  // the effects play on
      EXPECT_TRUE(audio.playing(*sfx));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(err, kSpeechOff), 1) << err;
    const auto line = err.find(kSpeechOff);
    const std::string said = line == std::string::npos ? std::string() : err.substr(line, err.find('\n', line) - line);
    EXPECT_NE(said.find(c.why), std::string::npos) << err;
  }
}

// The worker is started only by an absolute path: a bare or relative name
// would be looked up in the current folder, where anyone may put a program.
TEST(DesktopSpeech, TheWorkerIsStartedOnlyByAnAbsolutePath) {
  ensureQt();
  namespace fs = std::filesystem;
  const fs::path self = fw::desktop::thisExecutable();
  EXPECT_TRUE(self.is_absolute()) << self;
  EXPECT_EQ(self.filename(), "memgame_tests");
  EXPECT_TRUE(fs::is_regular_file(self)) << self;

  testing_support::TempDir dir;
  fs::create_symlink("memgame_tests", dir.path() / "relative");
  fs::create_symlink(self, dir.path() / "absolute");
  EXPECT_EQ(fw::desktop::executableBehind(dir.path() / "relative"), fs::path());
  EXPECT_EQ(fw::desktop::executableBehind(dir.path() / "absolute"), self);
  EXPECT_EQ(fw::desktop::executableBehind(dir.path() / "missing"), fs::path());

  // A planted worker in the current folder that leaves a mark when it runs.
  const fs::path planted = dir.path() / "memgame-speech";
  std::ofstream(planted) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\nexec sleep 60\n";
  fs::permissions(planted, fs::perms::owner_all);
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  struct Case {
    std::string worker;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"memgame-speech", "the speech worker's path is not absolute: memgame-speech\n"},
      {"./memgame-speech", "the speech worker's path is not absolute: ./memgame-speech\n"},
      // None given: the worker beside this executable, where the tests have
      // none.
      {"", "cannot start " + (self.parent_path() / "memgame-speech").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worker);
    fw::desktop::Audio audio("dummy");
    testing::internal::CaptureStderr();
    {
      fw::desktop::Speech speech(audio, c.worker);
      EXPECT_FALSE(speech.start());
      speech.say("basket", false);
      EXPECT_TRUE(speech.off());
      EXPECT_EQ(speech.workerPid(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(err, kSpeechOff), 1) << err;
    EXPECT_EQ(linesWith(err, kSpeechOff + c.why), 1) << err;
  }
  fs::current_path(before);
  QTest::qWait(100);
  EXPECT_FALSE(fs::exists(dir.path() / "ran")) << "the worker planted in the current folder ran";
}

// Every text the game sends is within what the worker accepts, and every
// reply the worker can make for it within what the game accepts, in every
// format the two may speak in; no count on the way outgrows its type.
TEST(DesktopSpeech, TheSizeLimitsOfTextsAndRepliesAgree) {
  namespace wire = fw::desktop::speechwire;
  // The reply's samples: an int for the sample conversion, and a WAV
  // header's size fields (the data and 36 bytes more) for the mixer.
  static_assert(wire::kMaxReplyBytes <= std::uint64_t(INT_MAX));
  static_assert(wire::kMaxReplyBytes + 36 <= std::uint64_t(UINT32_MAX));
  EXPECT_EQ(wire::maxText(44100, 2), wire::kMaxText);
  EXPECT_EQ(wire::maxText(48000, 2), wire::kMaxText);
  EXPECT_EQ(wire::maxText(7999, 2), 0u);
  EXPECT_EQ(wire::maxText(44100, 9), 0u);
  for (const std::uint32_t rate : {8000u, 11025u, 22050u, 32000u, 44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
    for (std::uint32_t channels = 1; channels <= 8; ++channels) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
      ASSERT_TRUE(wire::formatAllowed(rate, channels));
      const std::uint32_t longest = wire::maxText(rate, channels);
      EXPECT_LE(longest, wire::kMaxText);
      // Even the fullest device takes a pattern of well over fifty words.
      EXPECT_GE(longest, 512u);
      EXPECT_LE(wire::maxReplyBytes(rate, channels, longest), wire::kMaxReplyBytes);
      EXPECT_LE(wire::maxFrames(rate, longest), std::uint64_t(UINT32_MAX));  // the header's frames
      // As long as the format allows: one byte more would not fit.
      if (longest < wire::kMaxText) {
        EXPECT_GT(wire::maxReplyBytes(rate, channels, longest + 1), wire::kMaxReplyBytes);
      }
    }
  // The worker's voice, before conversion: an int's worth of bytes.
  EXPECT_LE(wire::maxFrames(22050, wire::kMaxText) * sizeof(std::int16_t), std::uint64_t(INT_MAX));
  // The deadlines, in a timer's int of milliseconds: exact up to the largest
  // text and reply, and no longer for anything larger.
  EXPECT_EQ(wire::headerDeadlineMs(5000, wire::kMaxText), 5000 + int(wire::kMaxText) * 10);
  EXPECT_EQ(wire::headerDeadlineMs(5000, UINT64_MAX), wire::headerDeadlineMs(5000, wire::kMaxText));
  EXPECT_EQ(wire::samplesDeadlineMs(5000, wire::kMaxReplyBytes), 5000 + int(wire::kMaxReplyBytes / 4096));
  EXPECT_EQ(wire::samplesDeadlineMs(5000, UINT64_MAX), wire::samplesDeadlineMs(5000, wire::kMaxReplyBytes));
  EXPECT_EQ(wire::headerDeadlineMs(INT_MAX, wire::kMaxText), INT_MAX);
  EXPECT_EQ(wire::samplesDeadlineMs(INT_MAX, wire::kMaxReplyBytes), INT_MAX);
  EXPECT_EQ(wire::headerDeadlineMs(-1, 0), 0);
}

// The longest text the game sends, words all through, is spoken whole by the
// real worker, and its reply (minutes of speech) accepted; one byte more is
// told to be too long and never sent.
TEST(DesktopSpeech, TheLongestTextIsSpokenAndOneByteMoreIsRefused) {
  ensureQt();
  namespace wire = fw::desktop::speechwire;
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  int rate = 0, channels = 0;
  ASSERT_TRUE(audio.outputFormat(rate, channels));
  const std::uint32_t longest = wire::maxText(std::uint32_t(rate), std::uint32_t(channels));
  EXPECT_EQ(longest, wire::kMaxText);
  std::string text;
  for (const char* word : {"basket", "doctor", "cup", "watch", "apple", "window", "garden", "pencil"})
    text += std::string(word) + ", ";
  while (text.size() < longest) text += text;
  text.resize(longest);

  testing::internal::CaptureStderr();
  {
    fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
    speech.say(text + "x", false);
    EXPECT_FALSE(speech.busy());
    // The loop waits for events as the game's does (qWaitFor would sleep
    // between its turns, and the reply is read a few pieces a turn).
    QTimer tick;
    tick.start(100);
    const auto start = std::chrono::steady_clock::now();
    speech.say(text, false);
    while (speech.sounding() != text && !speech.off() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("the longest text, %zu bytes, sounds after %.2f s\n", text.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(speech.sounding(), text);
    EXPECT_FALSE(speech.off());
    EXPECT_TRUE(audio.speaking());
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(linesWith(err, "memgame: a text of " + std::to_string(longest + 1) +
                               " bytes is too long to be spoken\n"), 1) << err;
  EXPECT_EQ(linesWith(err, kSpeechOff), 0) << err;
}

TEST(DesktopSpeech, AWorkerKilledWhileIdleIsNoticedAndReaped) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
  ASSERT_TRUE(speech.start());
  const pid_t pid = speech.workerPid();
  ASSERT_GT(pid, 0);
  testing::internal::CaptureStderr();
  kill(pid, SIGKILL);
  EXPECT_TRUE(QTest::qWaitFor([&] { return speech.off(); }, 10000));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reaped(pid));
  EXPECT_EQ(linesWith(err, kSpeechOff + "the speech worker crashed (Killed)"), 1) << err;
}

TEST(DesktopSpeech, ADamagedDictionaryCrashesOnlyTheWorker) {
  SKIP_UNDER_ANY_SANITIZER("the crash is forced through glibc's MALLOC_PERTURB_, which a sanitizer's allocator "
                           "ignores, and the worker built with the sanitizer would report the fault, not crash");
  ensureQt();
  // A copy of the speech data whose English dictionary is random bytes of
  // the same size; with the heap filled with a pattern the library crashes
  // on it every time.
  testing_support::TempDir dir;
  const std::filesystem::path data = dir.path() / "espeak-ng-data";
  std::filesystem::copy(MEMGAME_ESPEAK_DATA, data, std::filesystem::copy_options::recursive);
  const auto size = std::filesystem::file_size(data / "en_dict");
  std::mt19937 random(5);
  std::string junk(size, '\0');
  for (char& c : junk) c = char(random());
  std::filesystem::remove(data / "en_dict");
  std::ofstream(data / "en_dict", std::ios::binary) << junk;
  setenv("ESPEAK_DATA_PATH", dir.path().c_str(), 1);
  setenv("MALLOC_PERTURB_", "165", 1);

  fw::desktop::Audio audio("dummy");
  testing::internal::CaptureStderr();
  {
    fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
    speech.say("basket", false);
    unsetenv("ESPEAK_DATA_PATH");
    unsetenv("MALLOC_PERTURB_");
    EXPECT_TRUE(QTest::qWaitFor([&] { return speech.off(); }, 10000));
    speech.say("doctor", false);
    EXPECT_FALSE(audio.speaking());
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(linesWith(err, kSpeechOff), 1) << err;
  EXPECT_NE(err.find(kSpeechOff + "the speech worker crashed"), std::string::npos) << err;
}

TEST(DesktopSpeech, EndingSpeechEndsTheWorkerEvenInTheMiddleOfAText) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  for (const bool busy : {false, true}) {
    pid_t pid = 0;
    {
      fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
      ASSERT_TRUE(speech.start());
      pid = speech.workerPid();
      std::string text;
      for (int i = 0; busy && i < 200; ++i) text += "basket doctor cup watch ";
      if (busy) speech.say(text, false);
    }
    EXPECT_TRUE(reaped(pid)) << (busy ? "busy" : "idle");
  }
}
