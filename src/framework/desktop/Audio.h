// Sound output through SDL2_mixer: effects on shared channels, speech on a
// channel of its own. Every failure leaves the game running silently.
// The effects play at a volume that leaves the mix headroom, speech is
// leveled to stand above them, and the effects step back while it plays
// (levels in Mixing.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QTimer>

#include "Media.h"

struct Mix_Chunk;

namespace fw::desktop {

class Audio {
 public:
  // driver: an SDL audio driver to use ("" lets SDL choose; SDL_AUDIODRIVER
  // from the environment is honoured then).
  explicit Audio(std::string driver = {});
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Opens the device on first call; later calls only answer. True when sound
  // can be heard (or captured) for this run.
  bool open();
  bool opened() const { return tried_; }
  bool available() const { return available_; }
  // The SDL driver in use, empty when sound is off.
  const std::string& driver() const { return driverInUse_; }
  // The mixer's output format, while the device is open; speech is made in
  // it so that the mixer need not convert it.
  bool outputFormat(int& rate, int& channels) const;

  void play(const SoundData& sound);
  void stop(const SoundData& sound);
  // True while this sound is still sounding.
  bool playing(const SoundData& sound) const;

  // Speech: WAV bytes on the speech channel, replacing what it played. The
  // clip comes leveled, in the device's format, from the speech worker, and
  // is then played from the caller's buffer, which is swapped for one of the
  // same kind (empty or an earlier clip's). The effects are lowered while it
  // sounds.
  void playSpeech(std::vector<std::uint8_t>& wav);
  void stopSpeech();
  bool speaking() const;
  // Called on the GUI thread when the speech channel has finished.
  std::function<void()> onSpeechDone;

  // True while the device is paused because nothing plays.
  bool idle() const { return paused_; }
  // After this long with nothing playing the device is closed altogether
  // (even paused, SDL's audio thread keeps waking up); the next sound opens
  // it again.
  void setSuspendDelay(int milliseconds) { suspendDelayMs_ = milliseconds; }
  // Closes the device now if nothing plays; true when it was closed.
  bool suspend();
  bool suspended() const { return suspended_; }

  // Prints each sound and speech start on stderr with its frame in the
  // output stream. The device then never pauses or closes when idle, so
  // those frames are positions in what the device played.
  void setTrace(bool on) { trace_ = on; }

 private:
  struct Cached {
    Mix_Chunk* chunk = nullptr;
    const void* bytes = nullptr;  // guards against a new sound at a freed address
    std::size_t size = 0;
    int channel = -1;
  };
  static void channelDone(int channel);
  void finished(int channel);
  Mix_Chunk* chunkFor(const SoundData& sound, Cached*& entry);
  void wake();
  void pause();
  bool tryOpen(std::string& error);
  void setUp();
  void releaseChunks();
  // Frames in a chunk decoded for this device (for the trace).
  unsigned long framesOf(const Mix_Chunk& chunk) const;

  std::string requested_;
  std::string driverInUse_;
  bool tried_ = false;
  bool available_ = false;
  bool paused_ = false;
  bool suspended_ = false;
  int suspendDelayMs_ = 5000;
  std::uint32_t device_ = 0;
  std::unordered_map<const SoundData*, Cached> cache_;
  Mix_Chunk* speech_ = nullptr;
  std::vector<std::uint8_t> speechBuffer_;  // the WAV that speech_ plays from, when it was in the device's format
  int rate_ = 44100;
  int outputChannels_ = 2;
  // The device takes 16-bit samples: the ducking works on them, and speech in
  // that format plays as it comes.
  bool s16Device_ = false;
  bool trace_ = false;
  // Finished channels are reported from the audio thread; they are handed to
  // the GUI thread through this object's event queue.
  std::unique_ptr<QObject> context_;
  QTimer* suspendTimer_ = nullptr;  // owned by context_
};

}  // namespace fw::desktop
