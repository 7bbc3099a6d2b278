/*
 * Reads a picture's size from its PNG header, wraps PNG bytes in shared picture data, builds the
 * fixed header of a 16-bit PCM WAV file, and passes sound playback to the running runtime.
 * makePicture keeps the bytes even when pngSize refuses them, leaving width and height at 0. Play
 * and Stop do nothing for a nil sound or when no runtime exists.
 */
#include "Media.h"

#include "Runtime.h"

namespace fw {

bool pngSize(const std::vector<std::uint8_t>& b, int& width, int& height) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach through the IHDR width and height at offsets 16 and 20, so shorter input is
  // refused before any byte is read.
  if (b.size() < 24) return false;
  for (int i = 0; i < 8; ++i)
    if (b[i] != signature[i]) return false;
  if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return false;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           std::uint32_t(b[at + 3]);
  };
  std::uint32_t w = be32(16), h = be32(20);
  // A value above 0x7FFFFFFF would turn negative as an int, so it is refused along with zero.
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  width = int(w);
  height = int(h);
  return true;
}

Picture makePicture(std::vector<std::uint8_t> png, int id) {
  auto data = std::make_shared<PictureData>();
  data->bytes = std::move(png);
  data->id = id;
  if (!pngSize(data->bytes, data->width, data->height)) data->width = data->height = 0;
  return data;
}

std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, int sampleRate, int channels) {
  std::vector<std::uint8_t> wav;
  wav.reserve(kWavHeaderBytes);
  auto le = [&wav](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(std::uint8_t(value >> (8 * i)));
  };
  auto tag = [&wav](const char* t) {
    for (int i = 0; i < 4; ++i) wav.push_back(std::uint8_t(t[i]));
  };
  // Two bytes per sample per channel: stereo at 44100 Hz gives blockAlign 4 and a byte rate of
  // 176400.
  const auto blockAlign = std::uint32_t(channels) * 2;
  tag("RIFF");
  le(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  le(16, 4);
  le(1, 2);  // PCM
  le(std::uint32_t(channels), 2);
  le(std::uint32_t(sampleRate), 4);
  le(std::uint32_t(sampleRate) * blockAlign, 4);
  le(blockAlign, 2);
  le(16, 2);
  tag("data");
  le(dataBytes, 4);
  return wav;
}

void Sound::Play() const {
  if (data_ && Runtime::exists()) Runtime::current().playSound(*this);
}

void Sound::Stop() const {
  if (data_ && Runtime::exists()) Runtime::current().stopSound(*this);
}

}  // namespace fw
