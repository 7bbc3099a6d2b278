#include "Audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "Mixing.h"

namespace fw::desktop {

namespace {
constexpr int kChannels = 16;
constexpr int kSpeechChannel = 0;  // reserved: effects never take it
constexpr int kEffectGroup = 1;    // every other channel
// SDL_mixer reports finished channels through a plain function, so the one
// open Audio is remembered here for that report.
std::atomic<Audio*> g_open{nullptr};

// The lowering of the effects while speech sounds. The mixer mixes each
// buffer channel by channel, speech first, running each channel's effect
// function just before adding it in, and calls the post-mix hook last; all
// of this state lives on the audio thread inside that one callback.
struct Ducking {
  int channels = 2;
  mixing::DuckRamp ramp{44100};  // the effects' gain at the start of this buffer
  bool speech = false;           // the speech channel sounds in this buffer
  std::atomic<unsigned long long> mixed{0};  // frames mixed since the device opened
};
Ducking g_duck;

void SDLCALL markSpeech(int, void*, int, void*) { g_duck.speech = true; }

void SDLCALL duckEffect(int, void* stream, int len, void*) {
  mixing::DuckRamp ramp = g_duck.ramp;  // every effect channel follows the same ramp
  if (!g_duck.speech && ramp.gain() >= 1.0f) return;
  auto* samples = static_cast<Sint16*>(stream);
  const int channels = g_duck.channels;
  const int frames = len / int(sizeof(Sint16)) / channels;
  for (int f = 0; f < frames; ++f) {
    const float gain = ramp.next(g_duck.speech);
    for (int c = 0; c < channels; ++c) {
      Sint16& v = samples[f * channels + c];
      v = Sint16(std::lrint(float(v) * gain));
    }
  }
}

void SDLCALL afterMix(void*, Uint8*, int len) {
  const int frames = len / int(sizeof(Sint16)) / g_duck.channels;
  for (int f = 0; f < frames; ++f) g_duck.ramp.next(g_duck.speech);
  g_duck.speech = false;
  g_duck.mixed += (unsigned long long)frames;
}
}  // namespace

Audio::Audio(std::string driver) : requested_(std::move(driver)), context_(std::make_unique<QObject>()) {
  suspendTimer_ = new QTimer(context_.get());
  suspendTimer_->setSingleShot(true);
  QObject::connect(suspendTimer_, &QTimer::timeout, [this] { suspend(); });
}

Audio::~Audio() {
  if (!available_ || suspended_) return;
  // No report may run past this point: the mixer holds its lock while it
  // changes the callback.
  Mix_ChannelFinished(nullptr);
  g_open = nullptr;
  Mix_HaltChannel(-1);
  releaseChunks();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::releaseChunks() {
  for (auto& [sound, entry] : cache_) Mix_FreeChunk(entry.chunk);
  cache_.clear();
  if (speech_) Mix_FreeChunk(speech_);
  speech_ = nullptr;
}

bool Audio::suspend() {
  if (!available_ || suspended_ || Mix_Playing(-1) != 0) return false;
  Mix_ChannelFinished(nullptr);
  g_open = nullptr;
  releaseChunks();  // decoded for this device; decoded again after it reopens
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  suspended_ = true;
  paused_ = false;
  device_ = 0;
  return true;
}

bool Audio::tryOpen(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

bool Audio::open() {
  if (suspended_) {
    // Back from a quiet spell: the driver that worked before.
    suspended_ = false;
    std::string error;
    if (!tryOpen(error)) {
      std::fprintf(stderr, "memgame: sound is off for the rest of this run: %s\n", error.c_str());
      available_ = false;
      return false;
    }
    setUp();
    return true;
  }
  if (tried_) return available_;
  tried_ = true;
  // Without this SDL installs its own SIGINT/SIGTERM handlers and the game
  // would no longer stop when asked to.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!requested_.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, requested_.c_str(), SDL_HINT_OVERRIDE);

  std::string error;
  if (!tryOpen(error)) {
    // No sound server or device: keep the same pacing with a device that
    // only pretends to play.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string second;
    if (!tryOpen(second)) {
      std::fprintf(stderr, "memgame: sound is off for this run: %s; %s\n", error.c_str(), second.c_str());
      return false;
    }
    std::fprintf(stderr, "memgame: no sound device (%s); playing silently\n", error.c_str());
  }
  available_ = true;
  if (const char* name = SDL_GetCurrentAudioDriver()) driverInUse_ = name;
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driverInUse_.c_str(), SDL_HINT_OVERRIDE);
  setUp();
  return true;
}

void Audio::setUp() {
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(1);
  Mix_GroupChannels(kSpeechChannel + 1, kChannels - 1, kEffectGroup);
  Mix_Volume(-1, mixing::kEffectVolume);
  Mix_Volume(kSpeechChannel, mixing::kFullVolume);
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate_, &format, &outputChannels_) == 0) {
    rate_ = 44100;
    outputChannels_ = 2;
  }
  s16Device_ = format == AUDIO_S16SYS && outputChannels_ > 0;
  // The mixer does not say which device it opened; it is the only one this
  // process has open, so it is the one that is running.
  for (SDL_AudioDeviceID id = 1; id < 64; ++id) {
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
      device_ = id;
      break;
    }
  }
  SDL_LockAudioDevice(device_);
  g_duck.channels = std::max(1, outputChannels_);
  g_duck.ramp = mixing::DuckRamp(rate_);
  g_duck.speech = false;
  g_duck.mixed = 0;
  SDL_UnlockAudioDevice(device_);
  if (s16Device_) Mix_SetPostMix(&afterMix, nullptr);
  if (trace_)
    std::fprintf(stderr, "memgame: audio mix rate=%d channels=%d effects=%d duck=%.3f ramp=%ld lead=%ld\n", rate_,
                 outputChannels_, mixing::kEffectVolume, mixing::kDuckGain,
                 std::lround(mixing::kDuckRampSeconds * rate_), std::lround(mixing::kSpeechLeadSeconds * rate_));
  g_open = this;
  Mix_ChannelFinished(&Audio::channelDone);
  // Nothing plays yet: an idle game should not keep the audio thread mixing.
  paused_ = false;
  pause();
}

unsigned long Audio::framesOf(const Mix_Chunk& chunk) const {
  return (unsigned long)(chunk.alen / sizeof(std::int16_t) / std::size_t(std::max(1, outputChannels_)));
}

bool Audio::outputFormat(int& rate, int& channels) const {
  if (!available_ || suspended_) return false;
  rate = rate_;
  channels = outputChannels_;
  return true;
}

void Audio::pause() {
  if (trace_) return;
  if (device_ && !paused_) {
    SDL_PauseAudioDevice(device_, 1);
    paused_ = true;
  }
  if (suspendDelayMs_ >= 0) suspendTimer_->start(suspendDelayMs_);
}

void Audio::channelDone(int channel) {
  // Runs on the audio thread (or inside Mix_HaltChannel): no SDL calls here.
  Audio* audio = g_open.load();
  if (!audio) return;
  QMetaObject::invokeMethod(audio->context_.get(), [audio, channel] { audio->finished(channel); },
                            Qt::QueuedConnection);
}

void Audio::finished(int channel) {
  if (!available_ || suspended_) return;
  if (channel == kSpeechChannel && !Mix_Playing(kSpeechChannel) && onSpeechDone) onSpeechDone();
  if (!paused_ && Mix_Playing(-1) == 0) pause();
}

void Audio::wake() {
  suspendTimer_->stop();
  if (device_ && paused_) {
    // Nothing sounded while paused: the effects start at their full level,
    // not at the level the last speech left them.
    SDL_LockAudioDevice(device_);
    g_duck.ramp.reset();
    g_duck.speech = false;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
  }
}

Mix_Chunk* Audio::chunkFor(const SoundData& sound, Cached*& entry) {
  auto it = cache_.find(&sound);
  if (it != cache_.end() && (it->second.bytes != sound.bytes.data() || it->second.size != sound.bytes.size())) {
    // Another sound now lives where a freed one was.
    if (it->second.channel >= 0 && Mix_GetChunk(it->second.channel) == it->second.chunk)
      Mix_HaltChannel(it->second.channel);
    Mix_FreeChunk(it->second.chunk);
    cache_.erase(it);
    it = cache_.end();
  }
  if (it == cache_.end()) {
    Cached fresh;
    if (!sound.bytes.empty()) {
      SDL_RWops* rw = SDL_RWFromConstMem(sound.bytes.data(), int(sound.bytes.size()));
      fresh.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    }
    if (!fresh.chunk)
      std::fprintf(stderr, "memgame: sound %d cannot be played: %s\n", sound.id, Mix_GetError());
    fresh.bytes = sound.bytes.data();
    fresh.size = sound.bytes.size();
    it = cache_.emplace(&sound, fresh).first;
  }
  entry = &it->second;
  return it->second.chunk;
}

bool Audio::playing(const SoundData& sound) const {
  if (!available_) return false;
  auto it = cache_.find(&sound);
  if (it == cache_.end() || it->second.channel < 0) return false;
  return Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.chunk;
}

void Audio::play(const SoundData& sound) {
  if (!open()) return;
  Cached* entry = nullptr;
  Mix_Chunk* chunk = chunkFor(sound, entry);
  if (!chunk) return;
  // Playing a sound again starts it over rather than layering it on itself.
  if (playing(sound)) Mix_HaltChannel(entry->channel);
  wake();
  // A channel's effect functions end with its sound, so the lowering is
  // given again with each start; between two buffers, so that the sound's
  // first buffer already has it.
  SDL_LockAudioDevice(device_);
  const int channel = Mix_GroupAvailable(kEffectGroup);
  if (channel < 0) {
    entry->channel = -1;
  } else {
    Mix_UnregisterAllEffects(channel);  // a failed start must not leave one behind to act twice
    if (s16Device_) Mix_RegisterEffect(channel, &duckEffect, nullptr, nullptr);
    entry->channel = Mix_PlayChannel(channel, chunk, 0);
  }
  const unsigned long long at = g_duck.mixed;
  SDL_UnlockAudioDevice(device_);
  if (trace_ && entry->channel >= 0)
    std::fprintf(stderr, "memgame: audio %llu play %d %lu\n", at, sound.id, framesOf(*chunk));
}

void Audio::stop(const SoundData& sound) {
  if (!available_) return;
  auto it = cache_.find(&sound);
  if (it == cache_.end()) return;
  if (playing(sound)) Mix_HaltChannel(it->second.channel);
  it->second.channel = -1;
}

void Audio::playSpeech(std::vector<std::uint8_t>& wav) {
  if (!open()) return;
  if (speech_) {
    Mix_HaltChannel(kSpeechChannel);
    Mix_FreeChunk(speech_);
    speech_ = nullptr;
  }
  const std::size_t dataBytes = wav.size() > kWavHeaderBytes ? wav.size() - kWavHeaderBytes : 0;
  const auto deviceHeader = wavHeader(std::uint32_t(dataBytes), rate_, outputChannels_);
  Mix_Chunk* chunk = nullptr;
  if (s16Device_ && dataBytes > 0 && std::equal(deviceHeader.begin(), deviceHeader.end(), wav.begin())) {
    // Already in the device's format: played where the samples lie, with no
    // copy on the event loop's time. The caller gets the buffer of the clip
    // before back, for its next one.
    speechBuffer_.swap(wav);
    chunk = Mix_QuickLoad_RAW(speechBuffer_.data() + kWavHeaderBytes, Uint32(dataBytes));
  } else {
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
    chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  }
  if (!chunk) {
    std::fprintf(stderr, "memgame: speech cannot be played: %s\n", Mix_GetError());
    return;
  }
  speech_ = chunk;
  wake();
  SDL_LockAudioDevice(device_);
  Mix_UnregisterAllEffects(kSpeechChannel);
  if (s16Device_) Mix_RegisterEffect(kSpeechChannel, &markSpeech, nullptr, nullptr);
  Mix_PlayChannel(kSpeechChannel, chunk, 0);
  const unsigned long long at = g_duck.mixed;
  SDL_UnlockAudioDevice(device_);
  if (trace_)
    std::fprintf(stderr, "memgame: audio %llu speech %lu\n", at, framesOf(*chunk));
}

void Audio::stopSpeech() {
  if (available_) Mix_HaltChannel(kSpeechChannel);
}

bool Audio::speaking() const { return available_ && Mix_Playing(kSpeechChannel); }

}  // namespace fw::desktop
