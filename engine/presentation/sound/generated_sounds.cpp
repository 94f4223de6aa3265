/*
 * Builds the click, the chime and the music by mixing notes and noise into a buffer and turning
 * that into a clip. MusicLoop makes a new clip at each call, while the shared version goes through
 * a single future: PrepareMusicLoop can start the work early, and SharedMusicLoop waits for it and
 * hands every caller the same clip.
 */
#include "engine/presentation/sound/generated_sounds.h"

#include <array>
#include <future>
#include <memory>
#include <mutex>

#include "engine/presentation/sound/synth_buffer.h"

namespace quarzel::sound {

AudioClip ButtonClick() {
  // Both notes start at once and end inside these 0.06 seconds, after 0.05 and 0.055.
  SynthBuffer mix(0.06, false);
  Note tick;
  tick.frequency = 1650.0;
  tick.seconds = 0.05;
  tick.attackSeconds = 0.0006;
  tick.releaseSeconds = 0.01;
  tick.partials = {{1.0, 1.0, 0.007}, {1.96, 0.35, 0.004}};
  mix.AddNote(0.0, tick);
  Note body;
  body.frequency = 440.0;
  body.seconds = 0.055;
  body.attackSeconds = 0.001;
  body.releaseSeconds = 0.015;
  body.level = 0.6;
  body.partials = {{1.0, 1.0, 0.014}};
  mix.AddNote(0.0, body);
  mix.AddNoise(0.0, 0.012, 0.35, 0.003, 0.8, 7);
  return mix.ToClip("ButtonSound", 0.7);
}

AudioClip PointsChime() {
  SynthBuffer mix(1.1, false);
  const std::array<int, 3> notes = {84, 88, 91};  // C6, E6, G6
  for (std::size_t i = 0; i < notes.size(); ++i) {
    Note bell;
    bell.frequency = NoteFrequency(notes[i]);
    // Each note starts 0.08 seconds after the one before and is shorter by as much, so all three
    // end together at 1.1 seconds, the buffer's length: the last runs from 0.16 for 0.94.
    bell.seconds = 1.1 - 0.08 * static_cast<double>(i);
    bell.attackSeconds = 0.002;
    bell.releaseSeconds = 0.15;
    bell.level = i == notes.size() - 1 ? 1.0 : 0.75;
    bell.partials = {{1.0, 1.0, 0.42}, {2.0, 0.32, 0.22}, {3.01, 0.12, 0.1}, {4.17, 0.07, 0.06}};
    mix.AddNote(0.08 * static_cast<double>(i), bell);
  }
  return mix.ToClip("PointsSound", 0.7);
}

namespace {

// The first caller's policy decides how the loop is made; later calls get the same future,
// whatever they pass.
std::shared_future<AudioClipPtr> SharedLoop(std::launch policy) {
  static std::once_flag once;
  static std::shared_future<AudioClipPtr> loop;
  std::call_once(once, [policy] {
    loop =
        std::async(policy, [] { return std::make_shared<const AudioClip>(MusicLoop()); }).share();
  });
  return loop;
}

}  // namespace

AudioClipPtr SharedMusicLoop() {
  // If nothing was prepared, the deferred work runs here, on the calling thread.
  return SharedLoop(std::launch::deferred).get();
}

void PrepareMusicLoop() {
  // Dropping the returned copy does not block, because the static future still holds the result.
  SharedLoop(std::launch::async);
}

AudioClip MusicLoop() {
  // A beat is 0.625 seconds, so eight beats last 5 seconds, filled exactly by four chords of two
  // beats. Changing the number of chords means changing kBeats too.
  constexpr double kBeat = 60.0 / 96.0;
  constexpr int kBeats = 8;
  SynthBuffer mix(kBeat * kBeats, true);

  struct Chord {
    int root;                // bass note
    std::array<int, 4> arp;  // arpeggio, low to high
  };
  const std::array<Chord, 4> progression = {{
      {48, {60, 64, 67, 72}},  // C
      {45, {57, 60, 64, 69}},  // A minor
      {41, {57, 60, 65, 69}},  // F
      {43, {55, 59, 62, 67}},  // G
  }};
  // Up-and-down pattern of eighth notes over each two-beat chord.
  const std::array<int, 4> pattern = {0, 1, 2, 3};

  // The piano, bass and pad notes are templates: the loop below changes only their frequency
  // before adding them.
  Note piano;
  piano.seconds = 1.4;
  piano.attackSeconds = 0.004;
  piano.releaseSeconds = 0.3;
  piano.level = 0.32;
  piano.partials = {{1.0, 1.0, 0.55}, {2.0, 0.28, 0.25}, {3.0, 0.08, 0.12}};

  Note bass;
  bass.seconds = 1.2;
  bass.attackSeconds = 0.01;
  bass.releaseSeconds = 0.25;
  bass.level = 0.5;
  bass.partials = {{1.0, 1.0, 0.9}, {2.0, 0.25, 0.4}};

  Note pad;
  // The pad lasts exactly one chord, 1.25 seconds, so it ends as the next chord's pad begins.
  pad.seconds = kBeat * 2;
  pad.attackSeconds = 0.35;
  pad.releaseSeconds = 0.5;
  pad.level = 0.07;
  pad.partials = {{1.0, 1.0, 10.0}, {1.003, 0.8, 10.0}, {2.0, 0.2, 10.0}};

  for (std::size_t c = 0; c < progression.size(); ++c) {
    const double chordStart = static_cast<double>(c) * kBeat * 2;
    const Chord& chord = progression[c];
    for (int step = 0; step < 4; ++step) {
      piano.frequency = NoteFrequency(
          chord.arp[static_cast<std::size_t>(pattern[static_cast<std::size_t>(step)])]);
      mix.AddNote(chordStart + step * kBeat * 0.5, piano);
    }
    bass.frequency = NoteFrequency(chord.root);
    mix.AddNote(chordStart, bass);
    bass.frequency = NoteFrequency(chord.root + 12);
    // The root an octave up, three quarters of the way through the chord. In the last chord it
    // starts at about 4.69 seconds and lasts 1.2, running past the 5-second end.
    mix.AddNote(chordStart + kBeat * 1.5, bass);
    for (const int tone : {chord.arp[0], chord.arp[1], chord.arp[2]}) {
      pad.frequency = NoteFrequency(tone);
      mix.AddNote(chordStart, pad);
    }
    // A soft shaker on the off-beats.
    for (int beat = 0; beat < 2; ++beat) {
      // The last argument runs from 1 to 8 over the loop, so no two shaker hits pass the same
      // number.
      mix.AddNoise(chordStart + (beat + 0.5) * kBeat, 0.06, 0.05, 0.018, 0.9,
                   static_cast<std::uint32_t>(c * 2 + static_cast<std::size_t>(beat) + 1));
    }
  }
  return mix.ToClip("Track", 0.6);
}

}  // namespace quarzel::sound
