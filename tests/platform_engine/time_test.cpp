/*
 * Drives an Engine through simulated time and checks what happens at which moment: timed calls,
 * routines, tweens, and the prediction of the next due item. Each test builds its own engine,
 * hangs behaviours on fresh objects, then passes time with Frame, which takes one frame's real
 * length, or through a Harness. Callbacks and routines report into locals or fixture members held
 * by reference, and the assertions between frames read those.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "tests/platform_engine/recorder.h"

namespace quarzel {
namespace {

using testing::Plain;

// Member order matters: harness and owner are both built from engine, so engine has to be declared
// before them.
struct TimedCallFixture : ::testing::Test {
  Engine engine;
  Harness harness{engine};
  Plain& owner = engine.CreateObject("Owner").AddComponent<Plain>();
  std::vector<std::string> fired;
};

TEST_F(TimedCallFixture, FiresAtItsTimeNotBefore) {
  owner.Invoke("StartNextTurn", 2.0, [this] { fired.push_back("StartNextTurn"); });
  // The two frames add up to the delay of 2.0, so the call must fire in the frame that just
  // reaches its time, not one later.
  engine.Frame(1.999);
  EXPECT_TRUE(fired.empty()) << "fired early";
  EXPECT_TRUE(owner.IsInvoking("StartNextTurn"));
  engine.Frame(0.001);
  EXPECT_EQ(fired, std::vector<std::string>{"StartNextTurn"});
  EXPECT_FALSE(owner.IsInvoking("StartNextTurn"));
}

TEST_F(TimedCallFixture, CancelByNameLeavesOthersAndFiresInTimeOrder) {
  owner.Invoke("A", 1.0, [this] { fired.push_back("A1"); });
  owner.Invoke("A", 0.5, [this] { fired.push_back("A2"); });  // several pending of one name
  owner.Invoke("B", 0.7, [this] { fired.push_back("B"); });
  owner.Invoke("C", 0.7, [this] { fired.push_back("C"); });
  harness.Run(0.6);
  EXPECT_EQ(fired, std::vector<std::string>{"A2"});
  // At 0.6 only A2 (0.5) has fired. The cancel therefore hits the pending A1 (1.0), while B and C,
  // both due at 0.7, stay scheduled.
  owner.CancelInvoke("A");
  harness.Run(2.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"A2", "B", "C"}))
      << "equal due times keep scheduling order";
}

TEST_F(TimedCallFixture, CancelAllOfAnObjectAndDestroyedOwner) {
  Plain& other = engine.CreateObject("Other").AddComponent<Plain>();
  owner.Invoke("A", 0.1, [this] { fired.push_back("A"); });
  owner.Invoke("B", 0.2, [this] { fired.push_back("B"); });
  other.Invoke("A", 0.1, [this] { fired.push_back("otherA"); });
  Plain& doomed = engine.CreateObject("Doomed").AddComponent<Plain>();
  doomed.Invoke("X", 0.1, [this] { fired.push_back("X"); });
  engine.Destroy(doomed.Object());
  // This step has to be shorter than 0.1 s, or the owner's A would fire before the cancel below.
  harness.Step();
  // Without a name, every pending call of this behaviour goes, yet the other object's call of the
  // same name "A" survives.
  owner.CancelInvoke();
  harness.Run(1.0);
  EXPECT_EQ(fired, std::vector<std::string>{"otherA"});
}

TEST_F(TimedCallFixture, CallCancelledByAnEarlierCallInTheSameFrameDoesNotRun) {
  owner.Invoke("First", 1.0, [this] {
    fired.push_back("First");
    owner.CancelInvoke("Second");
  });
  owner.Invoke("Second", 1.0, [this] { fired.push_back("Second"); });
  // One long frame makes both calls due together, so the engine has to honour a cancel made while
  // it is already working through that frame's due calls.
  engine.Frame(5.0);
  EXPECT_EQ(fired, std::vector<std::string>{"First"});
}

TEST(TimeScale, ZeroFreezesGameTimeButNotRealTime) {
  Engine engine;
  Harness harness(engine);
  GameObject& object = engine.CreateObject("Tile");
  Plain& owner = object.AddComponent<Plain>();
  GameObject& ui = engine.CreateObject("Panel");
  bool timedCall = false;
  bool gameWait = false;
  bool realWait = false;
  bool gameTweenDone = false;
  bool uiTweenDone = false;
  owner.Invoke("Later", 1.0, [&] { timedCall = true; });
  // The flag is a parameter, not a capture: a coroutine keeps its parameters in its own frame, but
  // captures live in the lambda object, a temporary that is gone by the time the routine resumes.
  owner.StartRoutine([](bool& flag) -> Routine {
    co_await WaitForSeconds(1.0);
    flag = true;
  }(gameWait));
  owner.StartRoutine([](bool& flag) -> Routine {
    co_await WaitForSecondsRealtime(1.0);
    flag = true;
  }(realWait));
  engine.Tweens().MoveLocal(object, {100, 0, 0}, 1.0).OnComplete([&] { gameTweenDone = true; });
  engine.Tweens().Scale(ui, {2, 2, 1}, 1.0).SetUnscaled().OnComplete([&] { uiTweenDone = true; });

  engine.SetTimeScale(0);
  // Three real seconds pass, well beyond every 1 s duration above, so whatever is still unfinished
  // was held by the time scale.
  for (int i = 0; i < 30; ++i)
    engine.Frame(0.1);
  EXPECT_FALSE(timedCall);
  EXPECT_FALSE(gameWait);
  EXPECT_FALSE(gameTweenDone);
  EXPECT_EQ(object.transform.localPosition.x, 0) << "a game-time animation moved while paused";
  EXPECT_TRUE(realWait);
  EXPECT_TRUE(uiTweenDone);
  EXPECT_EQ(engine.Time(), 0);

  engine.SetTimeScale(1);
  harness.Run(1.0);
  EXPECT_TRUE(timedCall);
  EXPECT_TRUE(gameWait);
  EXPECT_TRUE(gameTweenDone);
}

TEST(TimeScale, HalfSpeedDoublesRealDuration) {
  Engine engine;
  Plain& owner = engine.CreateObject("O").AddComponent<Plain>();
  bool fired = false;
  owner.Invoke("T", 1.0, [&] { fired = true; });
  engine.SetTimeScale(0.5F);
  // 1.9 real seconds at half speed are 0.95 of game time; the next 0.1 adds the missing 0.05.
  engine.Frame(1.9);
  EXPECT_FALSE(fired);
  engine.Frame(0.1);
  EXPECT_TRUE(fired);
}

Routine Counter(std::vector<std::string>& log) {
  log.push_back("begin");
  co_await NextFrame();
  log.push_back("frame");
  co_await WaitForSeconds(1.0);
  log.push_back("second");
}

// Both references are used after suspension, so the caller's log and gate must outlive the
// routine.
Routine Outer(std::vector<std::string>& log, bool& gate) {
  log.push_back("outer");
  co_await Counter(log);
  log.push_back("after child");
  co_await WaitUntil([&gate] { return gate; });
  log.push_back("gate");
}

TEST(Routines, FirstSegmentRunsAtOnceThenWaits) {
  Engine engine;
  Plain& owner = engine.CreateObject("O").AddComponent<Plain>();
  std::vector<std::string> log;
  bool gate = false;
  const RoutineId id = owner.StartRoutine(Outer(log, gate));
  // Starting runs straight through the co_await into the child, up to the child's first wait,
  // before any frame.
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "begin"}));
  engine.Frame(0.01);
  EXPECT_EQ(log.back(), "frame");
  // The 1 s wait began in the previous frame, so 0.98 leaves it 0.02 short.
  engine.Frame(0.98);
  EXPECT_EQ(log.back(), "frame");
  engine.Frame(0.02);
  EXPECT_EQ(log.back(), "after child") << "the caller resumes when its sub-routine ends";
  engine.Frame(0.01);
  EXPECT_TRUE(engine.IsRoutineRunning(id));
  gate = true;
  engine.Frame(0.01);
  EXPECT_EQ(log.back(), "gate");
  EXPECT_FALSE(engine.IsRoutineRunning(id));
}

// Counts before waiting, so ticks is one for the start plus one for each frame survived.
Routine Forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await NextFrame();
  }
}

TEST(Routines, StopOneStopAllAndDeactivation) {
  Engine engine;
  GameObject& object = engine.CreateObject("O");
  Plain& owner = object.AddComponent<Plain>();
  int a = 0;
  int b = 0;
  int c = 0;
  const RoutineId first = owner.StartRoutine(Forever(a));
  owner.StartRoutine(Forever(b));
  engine.Frame(0.1);
  EXPECT_EQ(a, 2);
  owner.StopRoutine(first);
  engine.Frame(0.1);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  owner.StopAllRoutines();
  for (int i = 0; i < 5; ++i)
    engine.Frame(0.1);
  EXPECT_EQ(b, 3) << "a routine survived stop-all";

  owner.StartRoutine(Forever(c));
  // No frame runs between off and on, so the stop must happen at deactivation itself; c keeps the
  // 1 from its start, and reactivating resumes nothing.
  object.SetActive(false);
  object.SetActive(true);
  for (int i = 0; i < 5; ++i)
    engine.Frame(0.1);
  EXPECT_EQ(c, 1) << "deactivating the object stops its routines";
}

TEST(Tweens, CompletionAfterFinalValueNeverBefore) {
  Engine engine;
  Harness harness(engine);
  GameObject& tile = engine.CreateObject("Tile");
  int completions = 0;
  float seenAtCompletion = 0;
  engine.Tweens().MoveLocal(tile, {300, 0, 0}, 0.3).SetEase(Ease::easeOutQuad).OnComplete([&] {
    ++completions;
    seenAtCompletion = tile.transform.localPosition.x;
  });
  // With 1/300 of the duration left, the quadratic ease-out is at about 299.997, close to the end
  // but still below 300.
  engine.Frame(0.299);
  EXPECT_EQ(completions, 0) << "completion fired before the end";
  EXPECT_GT(tile.transform.localPosition.x, 0);
  EXPECT_LT(tile.transform.localPosition.x, 300);
  // Runs far past the end so that a repeated completion would show up in the count.
  harness.Run(1.0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(seenAtCompletion, 300);
}

TEST(Tweens, CancelPerObjectSkipsCompletionAndDelayWaits) {
  Engine engine;
  GameObject& a = engine.CreateObject("A");
  GameObject& b = engine.CreateObject("B");
  bool aDone = false;
  bool bDone = false;
  engine.Tweens().RotateZ(a, 90, 1.0).OnComplete([&] { aDone = true; });
  engine.Tweens().Scale(b, {2, 2, 1}, 0.5).SetDelay(0.5).OnComplete([&] { bDone = true; });
  engine.Frame(0.4);
  EXPECT_EQ(b.transform.localScale.x, 1) << "moved during its delay";
  engine.Tweens().Cancel(a);
  EXPECT_FALSE(engine.Tweens().IsTweening(a));
  // Total time is now 1.1 s: past b's delay plus duration (0.5 + 0.5), and past the 1.0 at which a
  // would have completed if not cancelled.
  engine.Frame(0.7);
  EXPECT_FALSE(aDone);
  EXPECT_TRUE(bDone);
  EXPECT_EQ(b.transform.localScale.x, 2);
}

TEST(Easing, NamesRoundTripAndCurvesEndAtZeroAndOne) {
  // Walks the enumerators by value, so it relies on them being contiguous from 0 with
  // easeOutElastic last; one added after it would not be covered.
  for (int i = 0; i <= static_cast<int>(Ease::easeOutElastic); ++i) {
    const auto ease = static_cast<Ease>(i);
    const auto name = ToName(ease);
    ASSERT_EQ(EaseFromName(name), ease) << name;
    // Compared exactly, without tolerance, at both ends.
    EXPECT_EQ(Evaluate(ease, 0), 0) << name;
    EXPECT_EQ(Evaluate(ease, 1), 1) << name;
  }
  EXPECT_FALSE(EaseFromName("EaseOutQuad").has_value()) << "names are exact";
  EXPECT_GT(Evaluate(Ease::easeOutQuad, 0.5F), 0.5F);
  EXPECT_LT(Evaluate(Ease::easeInQuad, 0.5F), 0.5F);
}

TEST(FastForward, JumpsToTheNextDueItem) {
  Engine engine;
  Plain& owner = engine.CreateObject("O").AddComponent<Plain>();
  owner.Invoke("Far", 30.0, [] {});
  ASSERT_TRUE(engine.SecondsToNextDue().has_value());
  EXPECT_NEAR(*engine.SecondsToNextDue(), 30.0, 1e-9);
  engine.SetTimeScale(0);
  EXPECT_FALSE(engine.SecondsToNextDue().has_value())
      << "nothing on game time comes due while paused";
}

// Counts game time down in its Update, as a turn countdown does, and notes when it ran out.
class FrameCountdown : public Behaviour {
 public:
  double left = 2;
  // When false, the countdown still runs but withholds its due time, so frames are not fitted to
  // its end.
  bool tells = true;
  // Empty until the countdown ends; being set also stops further counting, so the first time is
  // kept.
  std::optional<double> ranOutAt;

 protected:
  void Update() override {
    if (ranOutAt)
      return;
    left -= GetEngine().DeltaTime();
    // Notes the time of the frame that noticed the end, not the exact crossing, so an overlong
    // frame shows up as a late value.
    if (left <= 0)
      ranOutAt = GetEngine().Time();
  }
  // Answers in game seconds, whatever the time scale, and never below zero.
  std::optional<double> SecondsToUpdateDue() const override {
    if (!tells || ranOutAt)
      return std::nullopt;
    return std::max(0.0, left);
  }
};

// Frames that jump from one due item to the next (at most 0.25 s apart) used to step past the
// countdown's end whenever an unrelated item put them off the countdown's grid.
TEST(FastForward, LandsOnTheEndOfACountdownAnUpdateSteps) {
  struct Case {
    const char* what;
    float timeScale;
    bool tells;
    double ranOutAt;  // game time
  };
  // Untold at full speed, frames land on 1.25, 1.4 (the call), 1.65, 1.9 and 2.15. At half speed a
  // 0.25 s frame is 0.125 of game time: 1.375, 1.4, then on to 1.9 and 2.025. When told, the frame
  // after 1.9 is cut short at 2.0.
  const Case cases[] = {
      {"told, with a call at 1.4 s in between", 1, true, 2.0},
      {"told, at half speed", 0.5F, true, 2.0},
      {"untold: stepped past by the frame after the call", 1, false, 2.15},
      {"untold, at half speed", 0.5F, false, 2.025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    Harness harness{engine};
    auto& countdown = engine.CreateObject("Countdown").AddComponent<FrameCountdown>();
    countdown.tells = c.tells;
    harness.Step();
    // Set again after the step, so that the countdown and start share the same origin.
    countdown.left = 2;
    const double start = engine.Time();
    engine.SetTimeScale(c.timeScale);
    engine.CreateObject("O").AddComponent<Plain>().Invoke("Notice", 1.4, [] {});
    // Dividing by the scale gives 3 s of game time in each case, enough to pass the latest
    // expected end of 2.15.
    harness.Run(3 / c.timeScale, true, 0.25);
    ASSERT_TRUE(countdown.ranOutAt.has_value());
    EXPECT_NEAR(*countdown.ranOutAt - start, c.ranOutAt, 1e-9);
  }
}

TEST(FastForward, APausedCountdownIsNotDue) {
  Engine engine;
  auto& countdown = engine.CreateObject("Countdown").AddComponent<FrameCountdown>();
  engine.Frame(0);
  countdown.left = 2;
  ASSERT_TRUE(engine.SecondsToNextDue().has_value());
  EXPECT_NEAR(*engine.SecondsToNextDue(), 2.0, 1e-9);
  engine.SetTimeScale(0);
  // The countdown itself still reports 2 s here; it is the engine that must see that game time
  // stands still.
  EXPECT_FALSE(engine.SecondsToNextDue().has_value());
}

}  // namespace
}  // namespace quarzel
