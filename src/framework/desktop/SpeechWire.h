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

// The longest text one request may carry; the game's longest pattern is a few
// kilobytes.
constexpr std::uint32_t kMaxText = 1u << 20;

constexpr bool formatAllowed(std::uint32_t rate, std::uint32_t channels) {
  return rate >= 8000 && rate <= 192000 && channels >= 1 && channels <= 8;
}

// The most frames a reply to a text of this many bytes can hold: far more
// than the voice ever takes (a second per byte, ten to spare), and never
// more than twenty minutes. A header that claims more is damaged.
constexpr std::uint64_t maxFrames(std::uint32_t rate, std::uint64_t textBytes) {
  return std::uint64_t(rate) * std::min<std::uint64_t>(10 + textBytes, 20 * 60);
}

// Exit statuses of the worker that say why it gave up.
constexpr int kExitNoSpeechData = 3;
constexpr int kExitNoVoice = 4;
constexpr int kExitBadRequest = 5;

}  // namespace fw::desktop::speechwire
