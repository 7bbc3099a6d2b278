// What the game and its speech worker say to each other. The worker
// (memgame-speech) reads requests on its standard input and writes replies on
// its standard output, one reply per request, in the order of the requests;
// both ends of the conversation are one stream socket of the game's.
//
//   request: RequestHeader, then `length` bytes of UTF-8 text
//   reply:   ReplyHeader, then frames x channels interleaved 16-bit
//            little-endian samples at `rate`; frames 0 when the text gives
//            nothing to say
//
// The worker speaks in the format the game's mixer plays, so that the game
// hands the samples to the mixer as they are: converting them there would hold
// the event loop for milliseconds per second of speech. Both ends run on the
// same machine, so the headers travel in its own byte order.
#pragma once

#include <algorithm>
#include <cstdint>

namespace fw::desktop::speechwire {

struct RequestHeader {
  std::uint32_t id = 0;
  std::uint32_t rate = 0;      // samples per second wanted
  std::uint32_t channels = 0;  // channels wanted
  std::uint32_t length = 0;    // bytes of text that follow
};

constexpr std::uint32_t kReplyMagic = 0x5053474D;  // "MGSP" in the bytes

struct ReplyHeader {
  std::uint32_t magic = kReplyMagic;
  std::uint32_t id = 0;
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  std::uint32_t frames = 0;
};

constexpr bool formatAllowed(std::uint32_t rate, std::uint32_t channels) {
  return rate >= 8000 && rate <= 192000 && channels >= 1 && channels <= 8;
}

// The most bytes of samples one reply may carry: what fits an int, the
// length type of the sample conversion, and the size field of a WAV header.
constexpr std::uint64_t kMaxReplyBytes = 0x7FFFFFFF;

// The most frames a reply to a text of this many bytes can hold: far more
// than the voice ever takes (it makes under 0.2 s of speech a byte even of
// numbers, and about 0.09 s a byte of words): a second per byte, ten to
// spare. A header that claims more is damaged.
constexpr std::uint64_t maxFrames(std::uint32_t rate, std::uint64_t textBytes) {
  return std::uint64_t(rate) * (10 + textBytes);
}
constexpr std::uint64_t maxReplyBytes(std::uint32_t rate, std::uint32_t channels, std::uint64_t textBytes) {
  return maxFrames(rate, textBytes) * channels * sizeof(std::int16_t);
}

// The longest text one request may carry; the game's longest pattern is a few
// kilobytes. In the mixer's usual formats (up to 48000 Hz stereo) every text
// up to kMaxText is spoken; a format of more bytes a second takes shorter
// ones, so that even the longest reply the voice could make fits a reply.
constexpr std::uint32_t kMaxText = 8u << 10;
constexpr std::uint32_t maxText(std::uint32_t rate, std::uint32_t channels) {
  if (!formatAllowed(rate, channels)) return 0;
  const std::uint64_t seconds = kMaxReplyBytes / (std::uint64_t(rate) * channels * sizeof(std::int16_t));
  return std::uint32_t(std::clamp<std::uint64_t>(seconds, 10, 10 + kMaxText) - 10);
}

// How long the game waits for a reply, in milliseconds, from a base of its
// choosing: fixed when the request becomes the one answered next, for the
// header after the time to synthesise the text (each byte is about 70 ms of
// speech, which the worker makes in well under a millisecond; 10 ms a byte
// leaves room for a busy machine); fixed again when the header is in, for
// the samples it announces (which the worker made before it wrote the
// header) at no less than about 4 MB a second. Neither grows as the bytes
// come.
constexpr int headerDeadlineMs(int baseMs, std::uint64_t textBytes) {
  const std::uint64_t ms = std::uint64_t(std::max(baseMs, 0)) + std::min<std::uint64_t>(textBytes, kMaxText) * 10;
  return int(std::min<std::uint64_t>(ms, 0x7FFFFFFF));
}
constexpr int samplesDeadlineMs(int baseMs, std::uint64_t replyBytes) {
  const std::uint64_t ms =
      std::uint64_t(std::max(baseMs, 0)) + std::min<std::uint64_t>(replyBytes, kMaxReplyBytes) / 4096;
  return int(std::min<std::uint64_t>(ms, 0x7FFFFFFF));
}

// Exit statuses of the worker that say why it gave up.
constexpr int kExitNoSpeechData = 3;
constexpr int kExitNoVoice = 4;
constexpr int kExitBadRequest = 5;

}  // namespace fw::desktop::speechwire
