// memgame-speech: the game's speech worker. It alone loads the speech library
// and its data, so that a fault in either (a damaged dictionary makes the
// library crash) ends this process and never the game, and so that synthesis
// never holds the game's event loop. The conversation is told in
// SpeechWire.h.
//
// Usage: memgame-speech <process id of the game>
// It ends when its standard input ends, and with the game.
#include <SDL2/SDL_audio.h>
#include <espeak-ng/speak_lib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Mixing.h"
#include "SpeechWire.h"

namespace mixing = fw::desktop::mixing;
namespace wire = fw::desktop::speechwire;

namespace {

constexpr int kVoiceRate = 22050;  // what the library makes, mono

int collect(short* samples, int count, espeak_EVENT* events) {
  if (samples && count > 0 && events) {
    auto* pcm = static_cast<std::vector<std::int16_t>*>(events->user_data);
    if (pcm) pcm->insert(pcm->end(), samples, samples + count);
  }
  return 0;
}

// Whole reads and writes; false at the end of input or on an error.
template <typename Io, typename Byte>
bool whole(Io io, int fd, Byte* p, std::size_t size) {
  while (size > 0) {
    const ssize_t n = io(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}
bool readAll(void* to, std::size_t size) { return whole(::read, STDIN_FILENO, static_cast<char*>(to), size); }
bool writeAll(const void* from, std::size_t size) {
  return whole(::write, STDOUT_FILENO, static_cast<const char*>(from), size);
}

// The voice's samples in the format asked for, with the same conversion the
// mixer would have made, then leveled there (so that the peak limit holds for
// the very samples that are mixed); empty when they cannot be made. No voice
// makes more than a second of speech a byte of text: what goes past that is
// cut, and so every length below stays within the int of the conversion and
// the reply fits the frames the game accepts for the text.
std::vector<std::int16_t> prepare(std::vector<std::int16_t>& pcm, std::uint32_t rate, std::uint32_t channels,
                                  std::size_t textBytes) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, kVoiceRate, AUDIO_S16SYS, std::uint8_t(channels), int(rate)) < 0)
    return {};
  const std::size_t mult = std::size_t(std::max(1, cvt.len_mult));
  const std::size_t most = std::min<std::size_t>(std::size_t(kVoiceRate) * textBytes,
                                                 std::size_t(INT_MAX) / mult / sizeof(std::int16_t));
  if (pcm.size() > most) pcm.resize(most);
  const std::size_t bytes = pcm.size() * sizeof(std::int16_t);
  std::vector<std::int16_t> out(pcm.size() * mult);
  std::memcpy(out.data(), pcm.data(), bytes);
  if (cvt.needed) {
    cvt.buf = reinterpret_cast<Uint8*>(out.data());
    cvt.len = int(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) return {};
    out.resize(std::size_t(cvt.len_cvt) / sizeof(std::int16_t));
  }
  out = mixing::levelSpeech(out, int(channels), int(rate));
  out.resize(std::min<std::size_t>(out.size(), std::size_t(wire::maxFrames(rate, textBytes)) * channels));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Ends with the game, however the game ends. The signal comes when the
  // thread that started this process ends: the game starts it from its one
  // GUI thread. A game that ended before this line is no longer the parent.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc > 1 && getppid() != pid_t(std::atol(argv[1]))) return 0;

  // Synthesis is background work: where the two compete for a processor,
  // the game's event loop goes first.
  setpriority(PRIO_PROCESS, 0, 5);

  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return wire::kExitNoSpeechData;
  if (espeak_SetVoiceByName("en-us") != EE_OK) return wire::kExitNoVoice;
  espeak_SetSynthCallback(&collect);

  std::string text;
  std::vector<std::int16_t> pcm;
  for (;;) {
    wire::RequestHeader request;
    if (!readAll(&request, sizeof request)) return 0;  // the game closed the conversation
    if (!wire::formatAllowed(request.rate, request.channels) || request.length > wire::maxText(request.rate, request.channels))
      return wire::kExitBadRequest;
    text.resize(request.length);
    if (!readAll(text.data(), text.size())) return 0;

    pcm.clear();
    if (!text.empty()) {
      const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                               espeakCHARS_UTF8, nullptr, &pcm);
      if (result != EE_OK) pcm.clear();
    }
    std::vector<std::int16_t> samples =
        pcm.empty() ? std::vector<std::int16_t>{} : prepare(pcm, request.rate, request.channels, text.size());

    wire::ReplyHeader reply;
    reply.id = request.id;
    reply.rate = request.rate;
    reply.channels = request.channels;
    reply.frames = std::uint32_t(samples.size() / request.channels);
    samples.resize(std::size_t(reply.frames) * request.channels);
    if (!writeAll(&reply, sizeof reply) || !writeAll(samples.data(), samples.size() * sizeof(std::int16_t))) return 0;
  }
}
