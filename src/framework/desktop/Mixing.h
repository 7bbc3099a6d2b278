// Levels of the mix: how loud the effects play, how speech is brought to one
// loudness, and how the effects step back while a word is spoken. Plain
// functions on samples, so the figures can be checked without a device.
#pragma once

#include <cstdint>
#include <vector>

namespace fw::desktop::mixing {

// Volume of every effect channel, of the mixer's 128. The effects peak near
// -3 dBFS; at a quarter of that, the five loudest of them sounding at the
// same instant (the prompt under four quick card tones, the new-game tune
// over the end of a round) still sum below full scale, and the mixer, which
// clamps as it adds, never has to clamp.
constexpr int kEffectVolume = 32;
constexpr int kFullVolume = 128;
// The most effects the game has sounding at once.
constexpr int kMostEffectsAtOnce = 5;

// Speech is brought to this loudness over its voiced parts, well above the
// effects, and its peaks are held under kSpeechPeakDb.
constexpr double kSpeechTargetDb = -18.0;
constexpr double kSpeechPeakDb = -3.0;
// Gain is never raised more than this (a near-silent text stays quiet
// instead of turning into amplified noise) nor cut more than the inverse.
constexpr double kSpeechMaxGainDb = 18.0;

// While speech plays the effects fall to this gain, over a ramp short enough
// to be done before the first word and long enough not to click.
constexpr double kDuckGain = 0.2;
constexpr double kDuckRampSeconds = 0.020;
// Silence put before each speech clip, so the ramp is complete when the
// voice begins.
constexpr double kSpeechLeadSeconds = 0.025;
// The voice starts and stops at whatever level it is at, and a sound that
// jumps to or from digital silence clicks. So every stretch of speech fades
// in after silence and out before it, along a raised cosine this long: its
// first and last half millisecond stay 40 dB under the peak limit. Silence
// is a run at least kSpeechGapSeconds long in which no sample reaches
// kSpeechQuietDb; the clip's two ends count as silence too. The voice ends
// some sounds abruptly and then lets a few samples of faint hiss trail off:
// counting the hiss as sound would put the fade over the hiss and leave the
// sound's own end unfaded, a click once the hiss falls to zero.
constexpr double kSpeechFadeSeconds = 0.008;
constexpr double kSpeechGapSeconds = 0.005;
constexpr double kSpeechQuietDb = -60.0;

double dbToGain(double db);
double gainToDb(double gain);

// RMS of interleaved 16-bit samples over their voiced part, relative to full
// scale (1.0): 10 ms frames within 30 dB of the loudest frame count, the
// pauses between words and the room before and after do not. 0 for silence.
double voicedRms(const std::int16_t* samples, std::size_t count, int channels, int rate);

// Interleaved 16-bit samples of a speech clip at the device's rate, leveled:
// lead silence of kSpeechLeadSeconds, then the clip scaled to
// kSpeechTargetDb voiced RMS with its peaks smoothly limited to
// kSpeechPeakDb, and faded in and out at every edge of silence. The result
// never exceeds the peak limit.
std::vector<std::int16_t> levelSpeech(const std::vector<std::int16_t>& samples, int channels, int rate);

// The effects' gain, frame by frame: moves linearly towards its target by at
// most 1 - kDuckGain over kDuckRampSeconds, so a change never clicks.
class DuckRamp {
 public:
  explicit DuckRamp(int rate);
  // Gain for the next frame, heading for the ducked or the full level.
  float next(bool ducked);
  float gain() const { return gain_; }
  void reset() { gain_ = 1.0f; }

 private:
  float gain_ = 1.0f;
  float step_;
};

}  // namespace fw::desktop::mixing
