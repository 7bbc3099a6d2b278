// Speech: espeak-ng synthesises each text to PCM, which plays on the mixer's
// speech channel. Texts spoken while one is sounding wait their turn.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace fw::desktop {

class Audio;

class Speech {
 public:
  explicit Speech(Audio& audio);
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Loads the voice on first call; true when texts can be synthesised.
  bool start();
  void say(const std::string& text, bool interrupt);
  // The text as a mono 16-bit WAV, empty when it cannot be synthesised.
  std::vector<std::uint8_t> synthesise(const std::string& text);
  std::size_t queued() const { return queue_.size(); }

 private:
  void next();

  Audio& audio_;
  bool tried_ = false;
  bool ready_ = false;
  int sampleRate_ = 22050;
  std::deque<std::string> queue_;
};

}  // namespace fw::desktop
