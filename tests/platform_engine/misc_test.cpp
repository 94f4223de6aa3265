/*
 * Checks the engine's smaller services one by one: seeded random numbers, work posted from other
 * threads, animation clips, audio playback, draw lists, the output scale and UTF-8 handling. The
 * tests share no state, and those that need an engine build their own. Time passes only through
 * explicit frames or harness steps, so animation results can be worked out by hand. FakeAudio
 * replaces the sound device and keeps a record of voices that the audio test reads back.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/engine/image.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/random_source.h"
#include "platform/engine/text.h"
#include "platform/engine/utf8.h"

namespace quarzel {
namespace {

TEST(RandomSourceTest, SeededIsReproducibleAndRangesHold) {
  RandomSource a(42);
  RandomSource b(42);
  std::set<int> values;
  for (int i = 0; i < 1000; ++i) {
    const int x = a.Range(10, 1000);
    // Both sources must be drawn from in lockstep, since one extra draw on either side would shift
    // its sequence and break the comparison.
    ASSERT_EQ(x, b.Range(10, 1000));
    ASSERT_GE(x, 10);
    ASSERT_LT(x, 1000);
  }
  for (int i = 0; i < 1000; ++i) {
    values.insert(a.Range(0, 7));
    const double v = a.Value();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
  // The upper bound is exclusive, so Range(0, 7) has the seven results 0 to 6; with 1000 draws,
  // missing one of them is practically impossible.
  EXPECT_EQ(values.size(), 7U);
  // An empty range gives back its lower bound.
  EXPECT_EQ(a.Range(5, 5), 5);
  RandomSource c(43);
  RandomSource d(42);
  int same = 0;
  for (int i = 0; i < 20; ++i)
    same += c.Range(0, 1 << 30) == d.Range(0, 1 << 30);
  // Different seeds may still agree by chance, so up to two equal draws out of 20 are tolerated.
  EXPECT_LT(same, 3);
}

TEST(MainThreadQueueTest, CompletionsFromThreadsRunOnDrain) {
  Engine engine;
  std::vector<int> done;
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    // The value t is copied because the loop variable changes while the threads run. The vector
    // done has no lock: worker threads only post the lambdas that touch it, and those run later
    // inside Frame on the test's own thread.
    threads.emplace_back([&engine, &done, t] {
      for (int i = 0; i < 100; ++i)
        engine.Queue().Post([&done, t] { done.push_back(t); });
    });
  }
  for (auto& th : threads)
    th.join();
  // All threads are joined by now, so the 4 x 100 items are already queued and an empty vector
  // shows that Post runs nothing itself.
  EXPECT_TRUE(done.empty()) << "work ran before the frame";
  engine.Frame(0.016);
  EXPECT_EQ(done.size(), 400U);
}

TEST(AnimatorTest, TriggersSwitchClipsAtTheirSpeed) {
  Engine engine;
  Harness harness(engine);
  GameObject& marker = engine.CreateObject("timerImage");
  Image& sweep = marker.AddComponent<Image>();
  auto& animator = marker.AddComponent<Animator>();
  animator.AddClip({"Idle", 1.0, true, nullptr});
  // Over the clip's 2 seconds the fill falls from 1 to 0, so fillAmount shows directly how far the
  // clip has played.
  animator.AddClip({"TimerAnim", 2.0, false, [&sweep](GameObject&, double t) {
                      sweep.fillAmount = static_cast<float>(1.0 - t / 2.0);
                    }});
  animator.AddTransition("start", "TimerAnim");
  // No transition uses this trigger, so nothing consumes it and it stays set until ResetTrigger.
  animator.SetTrigger("unknown");
  animator.SetTrigger("start");
  harness.Step();
  EXPECT_EQ(animator.CurrentClip(), "TimerAnim");
  EXPECT_FALSE(animator.IsTriggerSet("start")) << "a used trigger is consumed";
  EXPECT_TRUE(animator.IsTriggerSet("unknown"));
  animator.ResetTrigger("unknown");
  EXPECT_FALSE(animator.IsTriggerSet("unknown"));

  // The 50 frames of 0.1 make 5 seconds, which at speed 0.2 are 1 clip second and a fill of 1 -
  // 1/2 = 0.5. The tolerance of 0.02 equals 0.04 clip seconds and leaves room for what the earlier
  // step played.
  animator.speed = 2.0F / 10.0F;  // one 2-second sweep over 10 seconds
  for (int i = 0; i < 50; ++i)
    engine.Frame(0.1);
  EXPECT_NEAR(sweep.fillAmount, 0.5F, 0.02F);
  animator.speed = 0;
  for (int i = 0; i < 50; ++i)
    engine.Frame(0.1);
  EXPECT_NEAR(sweep.fillAmount, 0.5F, 0.02F) << "speed 0 pauses";
  // Disabled before the speed goes back to 1, so that only the disabled state holds the fill; five
  // seconds at full speed would run the clip to its end.
  animator.SetEnabled(false);
  animator.speed = 1;
  for (int i = 0; i < 50; ++i)
    engine.Frame(0.1);
  EXPECT_NEAR(sweep.fillAmount, 0.5F, 0.02F) << "a disabled animator does not play";
}

// Numbers voices from 1 and treats each as playing until Stop is called, because no voice ends by
// itself. Whatever has left the playing set was therefore stopped explicitly.
class FakeAudio : public AudioDevice {
 public:
  std::vector<std::string> played;
  std::set<VoiceId> playing;
  VoiceId Play(const AudioClipPtr& clip, float, bool) override {
    played.push_back(clip->name);
    playing.insert(++last);
    return last;
  }
  void Stop(VoiceId v) override { playing.erase(v); }
  void SetVolume(VoiceId, float) override {}
  bool IsPlaying(VoiceId v) const override { return playing.count(v) > 0; }
  VoiceId last = 0;
};

TEST(AudioSourceTest, NewClipCutsOffTheLast) {
  // Declared before the engine, which receives a pointer to it, so that it is destroyed after the
  // engine.
  FakeAudio device;
  Engine engine;
  engine.SetAudioDevice(&device);
  auto& sfx = engine.CreateObject("GameManager").AddComponent<AudioSource>();
  auto click = std::make_shared<AudioClip>();
  click->name = "click";
  auto chime = std::make_shared<AudioClip>();
  chime->name = "chime";
  sfx.clip = click;
  sfx.Play();
  sfx.clip = chime;
  sfx.Play();
  EXPECT_EQ(device.played, (std::vector<std::string>{"click", "chime"}));
  // Two clips were started but one voice is left, so the second Play must have stopped the first
  // voice.
  EXPECT_EQ(device.playing.size(), 1U);
  EXPECT_TRUE(sfx.IsPlaying());
}

TEST(DrawListTest, ChildOrderAndHiddenObjectsAndRotation) {
  Engine engine;
  GameObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& back = engine.CreateObject("Back", &canvas);
  back.transform.localPosition = {360, 640, 0};
  back.transform.size = {720, 1280};
  back.AddComponent<Image>().color = Color{0, 80, 0, 255};
  GameObject& label = engine.CreateObject("Title", &canvas);
  label.transform.localPosition = {360, 1000, 0};
  label.transform.size = {400, 100};
  // The corner offset (-200, -50) from the centre turns into (50, -200), which puts the first
  // corner at (410, 800).
  label.transform.localRotation = 90;
  label.AddComponent<Text>().text = "QUARZEL";
  GameObject& gone = engine.CreateObject("Gone", &canvas);
  gone.AddComponent<Image>();
  gone.SetActive(false);

  DrawList list;
  engine.BuildDrawList(list);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0].path, "Canvas/Back");
  EXPECT_EQ(list[1].kind, DrawItem::Kind::Text);
  EXPECT_EQ(list[1].text, "QUARZEL");
  // Rotated a quarter turn: the bottom-left corner lies to the lower right of the centre.
  EXPECT_NEAR(list[1].corners[0].x, 410, 1e-3);
  EXPECT_NEAR(list[1].corners[0].y, 800, 1e-3);
  back.SetAsLastSibling();
  // Building again replaces the old contents; if it appended, entry 1 would still be the title.
  engine.BuildDrawList(list);
  EXPECT_EQ(list[1].path, "Canvas/Back");
}

TEST(DrawListTest, AnImagesMaskReachesItsItemAsAShareOfTheShorterSide) {
  Engine engine;
  GameObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& avatar = engine.CreateObject("Avatar", &canvas);
  avatar.transform.size = {80, 40};
  Image& image = avatar.AddComponent<Image>();
  const auto picture = std::make_shared<Picture>(8, 4);
  image.picture = picture;
  // For RoundedRect the expected corner is the radius divided by 40 and held between 0 and 0.5: 10
  // gives 0.25, 60 would give 1.5 and becomes 0.5, and -5 becomes 0.
  struct Case {
    MaskShape shape;
    float radius;
    float corner;
  };
  const Case cases[] = {
      {MaskShape::None, 12, 0},             // a radius alone cuts nothing
      {MaskShape::Round, 0, 0.5F},          // round ends whatever the size
      {MaskShape::RoundedRect, 10, 0.25F},  // of the 40 units of the shorter side
      {MaskShape::RoundedRect, 60, 0.5F},   // never beyond round ends
      {MaskShape::RoundedRect, -5, 0},
  };
  DrawList list;
  for (const Case& c : cases) {
    image.mask = c.shape;
    image.maskRadius = c.radius;
    engine.BuildDrawList(list);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_FLOAT_EQ(list[0].maskCorner, c.corner) << static_cast<int>(c.shape) << " " << c.radius;
    EXPECT_EQ(list[0].picture, picture) << "the picture itself is drawn, cut only on the way";
  }
  // The list still holds the last case, whose corner is 0, so the mask is the one difference
  // between the copies.
  DrawList round = list;
  round[0].maskCorner = 0.5F;
  EXPECT_FALSE(SameDrawing(list, round)) << "a new mask is a new drawing";
}

TEST(OutputScaleTest, RaisedOnlyForANewSensibleValue) {
  Engine engine;
  std::vector<float> raised;
  Subscription s = engine.outputScaleChanged.Subscribe([&](float v) { raised.push_back(v); });
  EXPECT_EQ(engine.OutputScale(), 1);
  // The scale starts at 1, so the first value changes nothing. Zero and -2 are refused without an
  // event, and 1.5 is then new compared with 0.75.
  for (const float v : {1.0F, 0.75F, 0.75F, 0.0F, -2.0F, 1.5F})
    engine.SetOutputScale(v);
  EXPECT_EQ(raised, (std::vector<float>{0.75F, 1.5F})) << "the same value, zero or less: nothing";
  EXPECT_EQ(engine.OutputScale(), 1.5F);
}

TEST(Utf8Test, MalformedBytesNeverBreakText) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9"), U"a\u00E9");
  EXPECT_EQ(DecodeUtf8("\xFF"), U"\uFFFD");
  // Two bytes of an unfinished three-byte sequence yield one replacement character, not one for
  // each byte.
  EXPECT_EQ(DecodeUtf8("\xE2\x82"), U"\uFFFD");
  std::string s = "h\xC3\xA9";
  // Removes both bytes of the last character; dropping a single byte would leave a broken sequence
  // behind.
  PopUtf8(s);
  EXPECT_EQ(s, "h");
  EXPECT_EQ(Utf8Length("h\xC3\xA9llo"), 5U);
}

}  // namespace
}  // namespace quarzel
