#include "Mixing.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace fw::desktop::mixing {

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
double gainToDb(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : -200.0; }

namespace {
constexpr double kFullScale = 32768.0;

// Mean square of each 10 ms frame, relative to full scale.
std::vector<double> frameMeanSquares(const std::int16_t* samples, std::size_t count, int channels, int rate) {
  const std::size_t perFrame = std::size_t(std::max(1, rate / 100)) * std::size_t(channels);
  std::vector<double> out;
  for (std::size_t start = 0; start + perFrame <= count; start += perFrame) {
    double sum = 0;
    for (std::size_t i = start; i < start + perFrame; ++i) {
      const double v = samples[i] / kFullScale;
      sum += v * v;
    }
    out.push_back(sum / double(perFrame));
  }
  return out;
}
}  // namespace

double voicedRms(const std::int16_t* samples, std::size_t count, int channels, int rate) {
  const std::vector<double> frames = frameMeanSquares(samples, count, channels, rate);
  if (frames.empty()) return 0;
  const double loudest = *std::max_element(frames.begin(), frames.end());
  // Within 30 dB of the loudest frame, and never the noise floor of silence.
  const double floor = std::max(loudest * 1e-3, 1e-12);
  double sum = 0;
  std::size_t n = 0;
  for (double ms : frames)
    if (ms >= floor) {
      sum += ms;
      ++n;
    }
  return n ? std::sqrt(sum / double(n)) : 0;
}

std::vector<std::int16_t> levelSpeech(const std::vector<std::int16_t>& samples, int channels, int rate) {
  const std::size_t ch = std::size_t(std::max(1, channels));
  const std::size_t lead = std::size_t(std::lround(kSpeechLeadSeconds * rate)) * ch;
  std::vector<std::int16_t> out(lead + samples.size(), 0);
  const double voiced = voicedRms(samples.data(), samples.size(), int(ch), rate);
  if (voiced <= 0) {
    std::copy(samples.begin(), samples.end(), out.begin() + std::ptrdiff_t(lead));
    return out;
  }
  const double maxGain = dbToGain(kSpeechMaxGainDb);
  const double gain = std::clamp(dbToGain(kSpeechTargetDb) / voiced, 1.0 / maxGain, maxGain);
  const double limit = std::floor(dbToGain(kSpeechPeakDb) * 32767.0);

  // What each frame may be multiplied by without passing the limit.
  const std::size_t frames = samples.size() / ch;
  std::vector<double> allowed(frames, 1.0);
  for (std::size_t f = 0; f < frames; ++f) {
    int peak = 0;
    for (std::size_t c = 0; c < ch; ++c) peak = std::max(peak, std::abs(int(samples[f * ch + c])));
    const double scaled = peak * gain;
    if (scaled > limit) allowed[f] = limit / scaled;
  }
  // Limiter: the smallest allowance within +-h frames, then averaged over
  // +-h frames. Every frame averaged for frame f saw f in its own window, so
  // the smooth result never exceeds f's allowance: no peak passes the limit
  // and the gain changes over 2h frames instead of jumping.
  const std::size_t h = std::size_t(std::max(1, rate / 250));  // 4 ms
  std::vector<double> lowest(frames);
  std::deque<std::size_t> window;  // indices of increasing allowance
  for (std::size_t f = 0, next = 0; f < frames; ++f) {
    for (; next < frames && next <= f + h; ++next) {
      while (!window.empty() && allowed[window.back()] >= allowed[next]) window.pop_back();
      window.push_back(next);
    }
    while (window.front() + h < f) window.pop_front();
    lowest[f] = allowed[window.front()];
  }
  std::vector<double> prefix(frames + 1, 0.0);
  for (std::size_t f = 0; f < frames; ++f) prefix[f + 1] = prefix[f] + lowest[f];
  for (std::size_t f = 0; f < frames; ++f) {
    const std::size_t from = f >= h ? f - h : 0;
    const std::size_t to = std::min(frames, f + h + 1);
    const double smooth = (prefix[to] - prefix[from]) / double(to - from);
    const double g = gain * smooth;
    for (std::size_t c = 0; c < ch; ++c) {
      const double v = std::clamp(std::round(samples[f * ch + c] * g), -limit, limit);
      out[lead + f * ch + c] = std::int16_t(v);
    }
  }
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
