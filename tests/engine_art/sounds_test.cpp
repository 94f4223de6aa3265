/*
 * Checks generated audio clips by measuring their samples, and the buffer that mixes notes into
 * them. A shared table supplies a generator and a length range for each clip, and the tests call
 * the generator afresh instead of sharing a clip. Peak and RMS helpers give the loudness figures,
 * so most limits are relative to a clip's own peak or to the 16-bit maximum of 32767. The music
 * gets extra checks on its seam because it is played as a loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/presentation/sound/generated_sounds.h"
#include "engine/presentation/sound/synth_buffer.h"

namespace quarzel::sound {
namespace {

struct ClipCase {
  const char* name;
  std::function<AudioClip()> make;
  double minSeconds;
  double maxSeconds;
};

// The order matters: the test for effects picks entries 0 and 1 and leaves out the music.
const ClipCase kClips[] = {
    {"click", ButtonClick, 0.02, 0.15},
    {"chime", PointsChime, 0.4, 2.0},
    {"music", MusicLoop, 3.0, 12.0},
};

// Takes the largest absolute sample, so negative swings count as well. An empty clip gives 0.
int Peak(const AudioClip& clip) {
  int peak = 0;
  for (const auto s : clip.samples)
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

double Rms(const AudioClip& clip) {
  double sum = 0;
  for (const auto s : clip.samples)
    sum += static_cast<double>(s) * s;
  // Dividing by at least 1 keeps an empty clip at 0 instead of dividing zero by zero.
  return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(clip.samples.size(), 1)));
}

TEST(GeneratedSoundsTest, ClipsAreMono44kHzAudibleAndNeverClip) {
  for (const auto& c : kClips) {
    SCOPED_TRACE(c.name);
    const AudioClip clip = c.make();
    EXPECT_EQ(clip.sampleRate, 44100);
    EXPECT_EQ(clip.channels, 1);
    EXPECT_FALSE(clip.name.empty());
    EXPECT_GE(clip.Length(), c.minSeconds);
    EXPECT_LE(clip.Length(), c.maxSeconds);
    EXPECT_GT(Peak(clip), 32767 / 4) << "too quiet";
    EXPECT_GT(Rms(clip), 300.0) << "nearly silent";
    // Integer arithmetic puts the ceiling at 31128, and the lower limit above at 8191.
    EXPECT_LT(Peak(clip), 32767 * 95 / 100) << "no headroom";
    // Clipping shows as runs of samples stuck at the peak.
    int run = 0;
    int longest = 0;
    const int peak = Peak(clip);
    for (const auto s : clip.samples) {
      // Any sample off the peak resets the run. Two in a row are accepted, since a smooth crest
      // can fall on two equal samples.
      run = std::abs(static_cast<int>(s)) == peak ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 2);
  }
}

TEST(GeneratedSoundsTest, EffectsStartAtOnceAndEndInSilence) {
  for (const auto& c : {kClips[0], kClips[1]}) {
    SCOPED_TRACE(c.name);
    const AudioClip clip = c.make();
    const int peak = Peak(clip);
    std::size_t firstLoud = 0;
    // The first loud sample is the first to reach a fifth of the peak. At 44100 samples a second
    // it must come before sample 441.
    while (firstLoud < clip.samples.size() && std::abs(clip.samples[firstLoud]) < peak / 5) {
      ++firstLoud;
    }
    EXPECT_LT(static_cast<double>(firstLoud) / clip.sampleRate, 0.01) << "reacts late";
    EXPECT_LE(std::abs(clip.samples.front()), peak / 50) << "starts with a pop";
    EXPECT_LE(std::abs(clip.samples.back()), peak / 100) << "ends with a click";
  }
}

TEST(GeneratedSoundsTest, TheMusicLoopsWithoutASeam) {
  const AudioClip music = MusicLoop();
  const auto& s = music.samples;
  // The slope check below reads the last two samples, so a shorter clip has to stop here.
  ASSERT_GT(s.size(), 2U);
  int largestStep = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
  }
  const int seam = std::abs(s.front() - s.back());
  EXPECT_LE(seam, largestStep);
  EXPECT_LT(seam, 32767 / 30) << "first " << s.front() << " last " << s.back();
  // The slope runs on across the seam too: the first sample is where the last two
  // point to.
  const int predicted = 2 * s[s.size() - 1] - s[s.size() - 2];
  // Extends the last step by one sample: 100 followed by 110 predicts 120. The first sample may
  // miss that by less than 819.
  EXPECT_LT(std::abs(predicted - s.front()), 32767 / 40);
  // A whole number of beats at 96 a minute: eight beats are exactly five seconds.
  EXPECT_EQ(s.size(), 5U * 44100U);
}

TEST(GeneratedSoundsTest, ClipsAreTheSameOnEveryRun) {
  for (const auto& c : kClips) {
    EXPECT_EQ(c.make().samples, c.make().samples) << c.name;
  }
}

TEST(SynthBufferTest, ALoopingBufferWrapsTheTailToTheStart) {
  Note note;
  note.frequency = 441.0;
  note.seconds = 0.02;
  note.releaseSeconds = 0.0;
  note.partials = {{1.0, 1.0, 100.0}};
  SynthBuffer loop(0.01, true);
  // The note starts at 0.005 s and lasts 0.02 s, so it runs well past the end of the 0.01 s
  // buffer. Sample 10 lies before its start at about sample 220, so only wrapped sound can reach
  // it.
  loop.AddNote(0.005, note);
  SynthBuffer straight(0.01, false);
  straight.AddNote(0.005, note);
  // Straight: the part past the end is lost and the start stays silent.
  EXPECT_EQ(straight.Samples()[10], 0.0F);
  EXPECT_NE(loop.Samples()[10], 0.0F);
  EXPECT_EQ(loop.Length(), 441U);
}

TEST(SynthBufferTest, ToClipScalesToTheAskedPeak) {
  Note note;
  note.frequency = 100.0;
  note.seconds = 0.05;
  SynthBuffer mix(0.05, false);
  mix.AddNote(0.0, note);
  const AudioClip clip = mix.ToClip("x", 0.5);
  EXPECT_NEAR(Peak(clip), 32767 * 0.5, 2);
  // A buffer without notes has a peak of 0, so there is nothing to scale up and the clip must stay
  // silent.
  const AudioClip silent = SynthBuffer(0.01, false).ToClip("quiet", 0.5);
  EXPECT_EQ(Peak(silent), 0);
  EXPECT_NEAR(NoteFrequency(69), 440.0, 1e-9);
  // Twelve note numbers higher doubles the frequency, so 69 at 440 Hz makes 81 come out at 880 Hz.
  EXPECT_NEAR(NoteFrequency(81), 880.0, 1e-9);
}

}  // namespace
}  // namespace quarzel::sound
