#include "Mixing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace fw::desktop::mixing {

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
double gainToDb(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : -200.0; }

namespace {
// Sum of squares of each 10 ms frame, and how many samples it holds.
std::vector<std::int64_t> frameSquares(const std::int16_t* samples, std::size_t count, std::size_t perFrame) {
  std::vector<std::int64_t> out;
  out.reserve(count / perFrame);
  for (std::size_t start = 0; start + perFrame <= count; start += perFrame) {
    std::int64_t sum = 0;
    for (std::size_t i = start; i < start + perFrame; ++i) sum += std::int32_t(samples[i]) * samples[i];
    out.push_back(sum);
  }
  return out;
}

// Fades each stretch of sound between runs of silence in and out; what lies
// in the silence, at most a faint hiss, stays as it is.
void fadeEdges(std::vector<std::int16_t>& samples, std::size_t ch, int rate) {
  const std::size_t frames = samples.size() / ch;
  const std::size_t fade = std::size_t(std::max(1L, std::lround(kSpeechFadeSeconds * rate)));
  const std::size_t gap = std::size_t(std::max(1L, std::lround(kSpeechGapSeconds * rate)));
  // Gain of the d-th frame from the silence: the first is just above zero,
  // the one after the last is 1.
  std::vector<float> ramp(fade);
  for (std::size_t d = 0; d < fade; ++d)
    ramp[d] = float(0.5 - 0.5 * std::cos(std::numbers::pi * double(d + 1) / double(fade + 1)));
  const int quiet = int(std::lround(dbToGain(kSpeechQuietDb) * 32768));
  auto silent = [&](std::size_t f) {
    for (std::size_t c = 0; c < ch; ++c)
      if (std::abs(int(samples[f * ch + c])) >= quiet) return false;
    return true;
  };
  std::size_t f = 0;
  for (;;) {
    while (f < frames && silent(f)) ++f;
    if (f == frames) return;
    // The stretch runs to its last sounding frame before gap silent ones, or
    // before the clip ends.
    const std::size_t start = f;
    std::size_t end = f + 1;
    for (std::size_t zeros = 0; f < frames && zeros < gap; ++f) {
      if (silent(f)) {
        ++zeros;
      } else {
        zeros = 0;
        end = f + 1;
      }
    }
    for (std::size_t i = start; i < end; ++i) {
      const std::size_t d = std::min(i - start, end - 1 - i);
      if (d >= fade) {  // the middle stays as it is
        i = end - fade - 1;
        continue;
      }
      for (std::size_t c = 0; c < ch; ++c) {
        std::int16_t& v = samples[i * ch + c];
        v = std::int16_t(std::lround(float(v) * ramp[d]));
      }
    }
  }
}
}  // namespace

double voicedRms(const std::int16_t* samples, std::size_t count, int channels, int rate) {
  const std::size_t perFrame = std::size_t(std::max(1, rate / 100)) * std::size_t(std::max(1, channels));
  const std::vector<std::int64_t> frames = frameSquares(samples, count, perFrame);
  if (frames.empty()) return 0;
  const std::int64_t loudest = *std::max_element(frames.begin(), frames.end());
  if (loudest == 0) return 0;
  // Within 30 dB of the loudest frame: the pauses and the room do not count.
  const double floor = double(loudest) * 1e-3;
  double sum = 0;
  std::size_t n = 0;
  for (std::int64_t f : frames)
    if (double(f) >= floor) {
      sum += double(f);
      ++n;
    }
  return std::sqrt(sum / double(n * perFrame)) / 32768.0;
}

std::vector<std::int16_t> levelSpeech(const std::vector<std::int16_t>& samples, int channels, int rate) {
  const std::size_t ch = std::size_t(std::max(1, channels));
  const std::size_t lead = std::size_t(std::lround(kSpeechLeadSeconds * rate)) * ch;
  std::vector<std::int16_t> out(lead + samples.size(), 0);
  const double voiced = voicedRms(samples.data(), samples.size(), int(ch), rate);
  if (voiced <= 0) {
    std::copy(samples.begin(), samples.end(), out.begin() + std::ptrdiff_t(lead));
    fadeEdges(out, ch, rate);
    return out;
  }
  const double maxGain = dbToGain(kSpeechMaxGainDb);
  const double gain = std::clamp(dbToGain(kSpeechTargetDb) / voiced, 1.0 / maxGain, maxGain);
  const float limit = std::floor(float(dbToGain(kSpeechPeakDb)) * 32767.0f);

  // Limiter, on 1 ms blocks: what each block may be multiplied by without
  // passing the limit; the smallest allowance within k + 1 blocks either
  // side; that averaged over k blocks either side. Every value averaged for
  // block b, and for block b + 1, looked at b's allowance, so both stay
  // within it, and so does every gain in between: no sample passes the
  // limit, and the gain glides over about 2k ms instead of jumping.
  const std::size_t block = std::size_t(std::max(1, rate / 1000)) * ch;
  const std::size_t blocks = (samples.size() + block - 1) / block;
  std::vector<float> allowed(blocks + 1, 1.0f);  // one past the end: the last block ramps to it
  for (std::size_t b = 0; b < blocks; ++b) {
    int peak = 0;
    const std::size_t end = std::min(samples.size(), (b + 1) * block);
    for (std::size_t i = b * block; i < end; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    const double scaled = peak * gain;
    if (scaled > limit) allowed[b] = float(limit / scaled);
  }
  allowed[blocks] = allowed[blocks - 1];
  const std::size_t k = 3, n = blocks + 1;
  std::vector<float> lowest(n);
  for (std::size_t b = 0; b < n; ++b) {
    const std::size_t from = b > k ? b - k - 1 : 0, to = std::min(n, b + k + 2);
    lowest[b] = *std::min_element(allowed.begin() + std::ptrdiff_t(from), allowed.begin() + std::ptrdiff_t(to));
  }
  std::vector<float> smooth(n);
  for (std::size_t b = 0; b < n; ++b) {
    const std::size_t from = b >= k ? b - k : 0, to = std::min(n, b + k + 1);
    float sum = 0;
    for (std::size_t j = from; j < to; ++j) sum += lowest[j];
    smooth[b] = std::min(sum / float(to - from), lowest[b]);
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t first = b * block, end = std::min(samples.size(), first + block);
    const float g0 = float(gain) * smooth[b], step = float(gain) * (smooth[b + 1] - smooth[b]) / float(block);
    for (std::size_t i = first; i < end; ++i) {
      const float v = std::clamp(float(samples[i]) * (g0 + step * float(i - first)), -limit, limit);
      out[lead + i] = std::int16_t(v < 0 ? v - 0.5f : v + 0.5f);  // rounded; lrint is a call per sample
    }
  }
  fadeEdges(out, ch, rate);
  return out;
}

DuckRamp::DuckRamp(int rate)
    : step_(float((1.0 - kDuckGain) / std::max(1.0, kDuckRampSeconds * std::max(1, rate)))) {}

float DuckRamp::next(bool ducked) {
  const float target = ducked ? float(kDuckGain) : 1.0f;
  if (gain_ > target)
    gain_ = std::max(target, gain_ - step_);
  else if (gain_ < target)
    gain_ = std::min(target, gain_ + step_);
  return gain_;
}

}  // namespace fw::desktop::mixing
