/*
 * Mixes synthesised notes and noise bursts into a mono float buffer, then turns the sum into
 * 16-bit audio. Both generators work out one value per sample and pass it to Add, which decides
 * whether an index past the end wraps to the start or is dropped. Sums are not limited while
 * mixing; ToClip settles the loudness from the loudest sample and leaves the mix unchanged.
 */
#include "engine/presentation/sound/synth_buffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarzel::sound {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Negative times count as zero, and halves round up: 0.005 s is 220.5 samples and gives 221.
std::size_t ToSamples(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(seconds, 0.0) * kSampleRate));
}

}  // namespace

double NoteFrequency(int midiNote) {
  return 440.0 * std::pow(2.0, (static_cast<double>(midiNote) - 69.0) / 12.0);
}

// At least one sample is kept even for a zero length, because Add takes the index modulo the size.
SynthBuffer::SynthBuffer(double seconds, bool loops_)
    : samples(std::max<std::size_t>(ToSamples(seconds), 1), 0.0F), loops(loops_) {}

void SynthBuffer::Add(std::size_t index, float value) {
  if (loops) {
    samples[index % samples.size()] += value;
  } else if (index < samples.size()) {
    samples[index] += value;
  }
}

void SynthBuffer::AddNote(double startSeconds, const Note& note) {
  const std::size_t start = ToSamples(startSeconds);
  const std::size_t length = ToSamples(note.seconds);
  // One sample at least, so the attack ramp cannot divide by zero.
  const std::size_t attack = std::max<std::size_t>(ToSamples(note.attackSeconds), 1);
  const std::size_t release = std::min(ToSamples(note.releaseSeconds), length);
  static const std::vector<Partial> kPlainSine = {Partial{1.0, 1.0, 1e9}};
  const std::vector<Partial>& partials = note.partials.empty() ? kPlainSine : note.partials;
  for (std::size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double envelope = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : 1.0;
    if (i + release >= length && release > 0) {
      // A raised cosine: halfway through the release u is 0.5 and so is the factor. It multiplies
      // the attack ramp, so a note shorter than both together gets both.
      const double u = static_cast<double>(length - i) / static_cast<double>(release);
      envelope *= 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(u, 0.0, 1.0));
    }
    double value = 0.0;
    for (const Partial& p : partials) {
      value +=
          p.level * std::exp(-t / p.decaySeconds) * std::sin(kTwoPi * note.frequency * p.ratio * t);
    }
    Add(start + i, static_cast<float>(value * envelope * note.level));
  }
}

void SynthBuffer::AddNoise(double startSeconds, double seconds, double level, double decaySeconds,
                           double brightness, std::uint32_t seed) {
  const std::size_t start = ToSamples(startSeconds);
  const std::size_t length = ToSamples(seconds);
  // Unsigned arithmetic wraps, so the same seed gives the same burst each time.
  std::uint32_t state = seed * 747796405U + 2891336453U;
  double previous = 0.0;
  double smooth = 0.0;
  const double keep = std::clamp(1.0 - brightness, 0.0, 0.98);
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1664525U + 1013904223U;
    // The upper 24 bits of the state become a value from -1 up to just below 1.
    const double white =
        static_cast<double>(state >> 8U) / static_cast<double>(1U << 24U) * 2.0 - 1.0;
    // Bright noise is the difference of successive samples (high-passed); dull noise is
    // smoothed (low-passed).
    smooth = smooth * keep + white * (1.0 - keep);
    const double bright = white - previous;
    previous = white;
    const double mixed = brightness * bright * 0.5 + (1.0 - brightness) * smooth;
    const double t = static_cast<double>(i) / kSampleRate;
    // Two milliseconds out (about 88 samples) and half a millisecond in keep the burst's edges
    // from clicking.
    const double fadeOut = std::min(1.0, static_cast<double>(length - i) / (kSampleRate * 0.002));
    const double fadeIn = std::min(1.0, static_cast<double>(i) / (kSampleRate * 0.0005));
    Add(start + i,
        static_cast<float>(mixed * level * std::exp(-t / decaySeconds) * fadeIn * fadeOut));
  }
}

AudioClip SynthBuffer::ToClip(const std::string& name, double peak) const {
  float loudest = 0.0F;
  for (const float s : samples) {
    loudest = std::max(loudest, std::fabs(s));
  }
  // A silent mix gets scale 0 instead of a division by zero. With peak 0.5 and a loudest sample of
  // 2.0 the scale is 8191.75, so that sample becomes 16384.
  const double scale = loudest > 0.0F ? std::clamp(peak, 0.0, 1.0) * 32767.0 / loudest : 0.0;
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = kSampleRate;
  clip.channels = 1;
  clip.samples.reserve(samples.size());
  for (const float s : samples) {
    clip.samples.push_back(static_cast<std::int16_t>(
        std::clamp(std::lround(static_cast<double>(s) * scale), -32767L, 32767L)));
  }
  return clip;
}

}  // namespace quarzel::sound
