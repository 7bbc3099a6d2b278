#include "Speech.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <espeak-ng/speak_lib.h>

#include "Audio.h"

namespace fw::desktop {

namespace {
int collect(short* samples, int count, espeak_EVENT* events) {
  if (samples && count > 0 && events) {
    auto* pcm = static_cast<std::vector<std::int16_t>*>(events->user_data);
    if (pcm) pcm->insert(pcm->end(), samples, samples + count);
  }
  return 0;
}

}  // namespace

Speech::Speech(Audio& audio) : audio_(audio) {
  audio_.onSpeechDone = [this] { next(); };
}

Speech::~Speech() { audio_.onSpeechDone = nullptr; }

namespace {
// The library is one per process and cannot be shut down and started again
// (its terminate call waits forever the second time), so the voice is loaded
// once and kept until the process ends. 0: not tried, -1: failed, else the
// sample rate.
int g_rate = 0;

int loadVoice() {
  if (g_rate != 0) return g_rate;
  g_rate = -1;
  // The library switches the character type locale for itself; the rest of
  // the program keeps the one it had.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  std::setlocale(LC_CTYPE, saved.c_str());
  if (rate <= 0) {
    std::fprintf(stderr, "memgame: speech is off for this run: no speech data\n");
    return g_rate;
  }
  if (espeak_SetVoiceByName("en-us") != EE_OK) {
    std::fprintf(stderr, "memgame: speech is off for this run: no en-us voice\n");
    return g_rate;
  }
  espeak_SetSynthCallback(&collect);
  g_rate = rate;
  return g_rate;
}
}  // namespace

bool Speech::start() {
  if (tried_) return ready_;
  tried_ = true;
  const int rate = loadVoice();
  ready_ = rate > 0;
  if (ready_) sampleRate_ = rate;
  return ready_;
}

std::vector<std::uint8_t> Speech::synthesise(const std::string& text) {
  if (!start() || text.empty()) return {};
  std::vector<std::int16_t> pcm;
  const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                           nullptr, &pcm);
  if (result != EE_OK || pcm.empty()) return {};
  return fw::makeWav(pcm, sampleRate_);
}

void Speech::say(const std::string& text, bool interrupt) {
  if (interrupt) {
    queue_.clear();
    audio_.stopSpeech();
  }
  if (!audio_.open()) return;
  queue_.push_back(text);
  if (!audio_.speaking()) next();
}

void Speech::next() {
  // Texts that synthesise to nothing are passed over.
  while (!queue_.empty() && !audio_.speaking()) {
    const std::string text = std::move(queue_.front());
    queue_.pop_front();
    const auto wav = synthesise(text);
    if (!wav.empty()) audio_.playSpeech(wav);
  }
}

}  // namespace fw::desktop
