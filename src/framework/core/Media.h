// Pictures and sounds: shared, immutable data loaded from resources. A picture
// or sound handle that holds nothing is the "nil" of the system's code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {

struct PictureData {
  std::vector<std::uint8_t> bytes;  // PNG
  int width = 0;                    // from the PNG header, 0 when unknown
  int height = 0;
  int id = 0;  // the resource ID it was read from
};

// Shared picture; nullptr is the nil picture. A canvas shows nothing for nil.
using Picture = std::shared_ptr<const PictureData>;

// Reads width and height from a PNG header; false when the bytes are not a PNG.
bool pngSize(const std::vector<std::uint8_t>& bytes, int& width, int& height);

Picture makePicture(std::vector<std::uint8_t> png, int id);

struct SoundData {
  std::vector<std::uint8_t> bytes;  // WAV
  int id = 0;
};

// The 44 bytes that open a 16-bit PCM WAV file of dataBytes bytes of
// interleaved little-endian samples; the samples follow them.
constexpr std::size_t kWavHeaderBytes = 44;
std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, int sampleRate, int channels);

// A sound effect. Play starts it and returns at once; Play of a sound that is
// still playing starts it again from the beginning; Stop silences it.
// A nil sound (one the resources lack) plays and stops as silence, so that a
// missing sound file can never bring the game down.
class Sound {
 public:
  Sound() = default;
  explicit Sound(std::shared_ptr<const SoundData> data) : data_(std::move(data)) {}

  void Play() const;
  void Stop() const;

  explicit operator bool() const { return data_ != nullptr; }
  const SoundData* data() const { return data_.get(); }
  friend bool operator==(const Sound& a, const Sound& b) { return a.data_ == b.data_; }

 private:
  std::shared_ptr<const SoundData> data_;
};

}  // namespace fw
