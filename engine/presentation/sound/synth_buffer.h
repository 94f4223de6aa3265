#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/audio_clip.h"

namespace quarzel::sound {

inline constexpr int kSampleRate = 44100;

// One sine component of a note: frequency as a multiple of the note's, its level, and
// the time constant of its exponential decay in seconds.
struct Partial {
  double ratio = 1.0;
  double level = 1.0;
  double decaySeconds = 1.0;
};

struct Note {
  double frequency = 440.0;
  double seconds = 0.5;
  double level = 1.0;
  double attackSeconds = 0.005;
  // The last part of the note fades to exactly zero, so a note never ends in a click.
  double releaseSeconds = 0.05;
  // Empty means one plain sine at the note's frequency that does not decay.
  std::vector<Partial> partials;
};

// A mono float mix. A looping buffer wraps whatever rings past its end around to its
// start, so the clip repeats with no seam.
class SynthBuffer {
 public:
  SynthBuffer(double seconds, bool loops);

  void AddNote(double startSeconds, const Note& note);
  // A burst of noise; `brightness` 0..1 from dull to hissy.
  void AddNoise(double startSeconds, double seconds, double level, double decaySeconds,
                double brightness, std::uint32_t seed);

  std::size_t Length() const { return samples.size(); }
  const std::vector<float>& Samples() const { return samples; }

  // Scales the mix so its loudest sample is `peak` of full scale (0..1) and converts it.
  AudioClip ToClip(const std::string& name, double peak) const;

 private:
  void Add(std::size_t index, float value);

  std::vector<float> samples;
  bool loops;
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double NoteFrequency(int midiNote);

}  // namespace quarzel::sound
