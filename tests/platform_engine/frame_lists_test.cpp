// The engine's per-frame lists, queues and the frame loop's idle checks: callbacks in tree
// order however the tree changes, behaviours joining and leaving as they are enabled and
// disabled, routines resuming in start order, and what lets a frame loop sleep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/animator.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "tests/platform_engine/recorder.h"

namespace quarzel {
namespace {

using testing::Plain;
using Log = std::vector<std::string>;

// Logs "name:Start", "name:Update" and "name:Late".
class Ticker : public Behaviour {
 public:
  Ticker(Log& log, std::string name) : log(log), name(std::move(name)) {}

 protected:
  void Start() override { log.push_back(name + ":Start"); }
  void Update() override { log.push_back(name + ":Update"); }
  void LateUpdate() override { log.push_back(name + ":Late"); }

 private:
  Log& log;
  std::string name;
};

// Members are destroyed in reverse order, so the harness goes before the engine it refers to, and
// the engine with its tickers goes before the log they write to.
struct FrameFixture : ::testing::Test {
  Log log;  // outlives the engine
  Engine engine;
  Harness harness{engine};

  // Without a parent the object is made at the top of the scene. Each ticker is named like its
  // object, so log lines can be read as tree positions.
  Ticker& Add(const std::string& name, GameObject* parent = nullptr) {
    return engine.CreateObject(name, parent).AddComponent<Ticker>(log, name);
  }
  // Runs one frame and returns the names of those updated, in call order. The log is cleared first
  // and afterwards still holds that frame's Start and Late lines, which a later check relies on.
  Log Updates() {
    log.clear();
    harness.Step();
    Log updates;
    for (const auto& line : log) {
      // Cuts at the first colon, so "A-second:Update" gives "A-second"; names used here must not
      // contain a colon.
      if (line.ends_with(":Update"))
        updates.push_back(line.substr(0, line.find(':')));
    }
    return updates;
  }
};

TEST_F(FrameFixture, UpdatesFollowTreeOrderAsTheTreeChanges) {
  GameObject& root = engine.CreateObject("Root");
  Add("A", &root);
  Ticker& b = Add("B", &root);
  Add("C", &root);
  // The first child added to Root, which is A.
  GameObject& a = *root.Child(0);
  Add("A1", &a);
  EXPECT_EQ(Updates(), (Log{"A", "A1", "B", "C"})) << "pre-order: parents before children";

  b.Object().SetAsFirstSibling();
  EXPECT_EQ(Updates(), (Log{"B", "A", "A1", "C"}));
  // Root's children are B, A, C at this point, so index 2 is C. Moving B under it leaves A and C
  // at the top, with B running after C.
  b.Object().SetParent(root.Child(2));  // under C
  EXPECT_EQ(Updates(), (Log{"A", "A1", "C", "B"}));
  // Two behaviours on one object run in the order they were added.
  a.AddComponent<Ticker>(log, "A-second");
  EXPECT_EQ(Updates(), (Log{"A", "A-second", "A1", "C", "B"}));

  // Objects with nothing listed move without reordering the lists; once one gets a
  // behaviour with an Update it runs in its place.
  GameObject& quiet = engine.CreateObject("Quiet", &root);
  GameObject& quietChild = engine.CreateObject("QuietChild", &quiet);
  quiet.SetAsFirstSibling();
  EXPECT_EQ(Updates(), (Log{"A", "A-second", "A1", "C", "B"}));
  // QuietChild has no ticker until now, and its parent Quiet was moved to the front before that.
  // Its place must come from where the tree stands now, not from when the behaviour was added.
  quietChild.AddComponent<Ticker>(log, "QuietChild");
  EXPECT_EQ(Updates(), (Log{"QuietChild", "A", "A-second", "A1", "C", "B"}));
  quiet.SetParent(&a);  // after A1 under A
  EXPECT_EQ(Updates(), (Log{"A", "A-second", "A1", "QuietChild", "C", "B"}));
}

TEST_F(FrameFixture, StartingAndRejoiningBehavioursRunInTheirTreePlace) {
  GameObject& root = engine.CreateObject("Root");
  Add("A", &root);
  Add("B", &root);
  // Gets A and B started, so that the behaviours added below join a list that is already running.
  harness.Step();

  // One made before A starts this frame and updates in its place among the started ones.
  GameObject& early = engine.CreateObject("Early", &root);
  early.SetAsFirstSibling();
  early.AddComponent<Ticker>(log, "Early");
  EXPECT_EQ(Updates(), (Log{"Early", "A", "B"}));

  // Shown and hidden again between two frames: it never starts, and the rest keep their order.
  Ticker& flicker = Add("Flicker", &root);
  // Switched off before its first frame, so its Start is still pending. The brief switch on and
  // off further down must leave no trace of it in the lists either.
  flicker.Object().SetActive(false);
  EXPECT_EQ(Updates(), (Log{"Early", "A", "B"}));
  flicker.Object().SetActive(true);
  flicker.Object().SetActive(false);
  EXPECT_EQ(Updates(), (Log{"Early", "A", "B"}));

  // An object whose behaviour is out of the lists moves (itself, or under an ancestor that
  // moves); back in, it runs where it now is.
  Ticker& a = *root.Child(1)->GetComponent<Ticker>();
  // Root's children are Early, A, B, Flicker here. Moving A last while it is disabled gives Early,
  // B, Flicker, A, which is why Flicker later runs between B and A.
  a.SetEnabled(false);
  a.Object().SetAsLastSibling();
  EXPECT_EQ(Updates(), (Log{"Early", "B"}));
  a.SetEnabled(true);
  EXPECT_EQ(Updates(), (Log{"Early", "B", "A"}));
  GameObject& holder = engine.CreateObject("Holder", &root);
  Ticker& inner = Add("Inner", &holder);
  // Starts Inner while Holder is still last, so that a place remembered from this frame would be
  // wrong after the move.
  harness.Step();
  inner.SetEnabled(false);
  // Inner itself does not move; only its ancestor does, while Inner is out of the lists. Enabling
  // it must still find the new place at the front.
  holder.SetAsFirstSibling();
  inner.SetEnabled(true);
  EXPECT_EQ(Updates(), (Log{"Inner", "Early", "B", "A"}));
  flicker.Object().SetActive(true);  // moved along when A went last
  EXPECT_EQ(Updates(), (Log{"Inner", "Early", "B", "Flicker", "A"}));
}

TEST_F(FrameFixture, DisabledOrInactiveBehavioursLeaveAndRejoinTheFrame) {
  Ticker& a = Add("A");
  Add("B");
  harness.Step();
  a.SetEnabled(false);
  EXPECT_EQ(Updates(), (Log{"B"}));
  a.SetEnabled(true);
  EXPECT_EQ(Updates(), (Log{"A", "B"})) << "back in its place, not at the end";
  a.Object().SetActive(false);
  EXPECT_EQ(Updates(), (Log{"B"}));
  a.Object().SetActive(true);
  EXPECT_EQ(Updates(), (Log{"A", "B"}));
  // Updates() cleared the log before the last frame, so this looks at that frame only: coming back
  // must not run Start again.
  EXPECT_EQ(std::count(log.begin(), log.end(), "A:Start"), 0) << "Start ran once, long ago";
}

TEST_F(FrameFixture, BehaviourAddedDuringUpdateStartsNextFrame) {
  class Spawner : public Behaviour {
   public:
    explicit Spawner(Log& log) : log(log) {}
    // Limits the spawner to one object, so the second frame's log holds the lines of a single
    // ticker.
    bool spawned = false;

   protected:
    void Update() override {
      if (spawned)
        return;
      spawned = true;
      // The object is made while the frame is walking its list of updates. It must wait for the
      // next frame, where it gets all three callbacks in order.
      GetEngine().CreateObject("Late").AddComponent<Ticker>(log, "Late");
    }

   private:
    Log& log;
  };
  engine.CreateObject("Spawner").AddComponent<Spawner>(log);
  harness.Step();
  EXPECT_TRUE(log.empty()) << "no Start, Update or LateUpdate in the frame it appeared";
  harness.Step();
  EXPECT_EQ(log, (Log{"Late:Start", "Late:Update", "Late:Late"}));
}

// Counts down on every frame it gets, by the frame's game time, and says whether it
// needs frames to keep coming.
class Countdown : public Behaviour {
 public:
  double left = 10;
  bool running = false;
  int updates = 0;

 protected:
  // Counts each call but takes time off only while running, so a test can tell being called from
  // needing to be called.
  void Update() override {
    ++updates;
    if (running)
      left -= GetEngine().DeltaTime();
  }
  // Asked by the engine when it decides whether it may sleep. Returning false does not stop Update
  // from being called in frames that run for other reasons.
  bool NeedsFrames() const override { return running; }
};

TEST_F(FrameFixture, AnUpdateThatNeedsNoFramesLetsTheLoopSleepAndLosesNoTime) {
  Countdown& countdown = engine.CreateObject("Countdown").AddComponent<Countdown>();
  harness.Step();
  EXPECT_EQ(countdown.updates, 1);
  EXPECT_FALSE(engine.NeedsEveryFrame()) << "an Update that needs no frames";
  countdown.running = true;
  // No frame has run since the flag changed, so the answer must come from asking the behaviour now
  // rather than from a result kept from the last frame.
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "it asks for frames while it counts";
  countdown.running = false;

  // A loop that slept two and a half seconds runs one frame of that length: the Update
  // is still called, and every timed call that came due meanwhile runs, in order.
  std::vector<std::string> calls;
  countdown.Invoke("first", 1.0, [&calls] { calls.push_back("first"); });
  countdown.Invoke("second", 2.0, [&calls] { calls.push_back("second"); });
  countdown.Invoke("later", 3.0, [&calls] { calls.push_back("later"); });
  // Stops the test here if nothing is due, because the next line reads the value out of the
  // optional.
  ASSERT_TRUE(engine.SecondsToNextDue().has_value());
  EXPECT_NEAR(*engine.SecondsToNextDue(), 1.0, 1e-9);
  countdown.running = true;
  // One frame of 2.5 seconds takes the counter from 10 to 7.5 and passes the calls due at 1.0 and
  // 2.0. The call due at 3.0 is left with 0.5 seconds to go.
  engine.Frame(2.5);
  EXPECT_EQ(countdown.updates, 2);
  EXPECT_NEAR(countdown.left, 7.5, 1e-9) << "the skipped frames' time is in the one that ran";
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_NEAR(*engine.SecondsToNextDue(), 0.5, 1e-9);
}

TEST_F(FrameFixture, AnAnimatorNeedsFramesOnlyWhilePlaying) {
  GameObject& marker = engine.CreateObject("Marker");
  auto& animator = marker.AddComponent<Animator>();
  float pose = 0;
  const auto sample = [&pose](GameObject&, double t) { pose = static_cast<float>(t); };
  // The first clip added is the one that plays at the start. It loops, but has no sampling
  // function, so playing it changes nothing and needs no frames.
  animator.AddClip({"Idle", 1.0, true, nullptr});
  animator.AddClip({"Sweep", 2.0, false, sample});
  animator.AddClip({"Pulse", 1.0, true, sample});
  animator.AddTransition("start", "Sweep");
  harness.Step();
  EXPECT_FALSE(engine.NeedsEveryFrame()) << "the first clip poses nothing";
  animator.SetTrigger("unknown");
  EXPECT_FALSE(engine.NeedsEveryFrame()) << "a trigger with nowhere to go";
  // The trigger only makes the transition pending; the next frame takes it. Until then the engine
  // must stay awake, or the animator would never leave Idle.
  animator.SetTrigger("start");
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "a transition to take";
  engine.Frame(0.5);
  EXPECT_EQ(animator.CurrentClip(), "Sweep");
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "the clip plays";
  animator.speed = 0;
  EXPECT_FALSE(engine.NeedsEveryFrame()) << "paused";
  animator.speed = 1;
  // Longer than the whole of Sweep, which lasts 2.0 seconds and does not loop, so the clip is
  // certain to have ended.
  engine.Frame(2.0);
  EXPECT_TRUE(animator.Finished());
  EXPECT_FALSE(engine.NeedsEveryFrame()) << "played to its end";
  animator.Play("Pulse");
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "a looping clip plays on";
}

TEST_F(FrameFixture, OnlyBehavioursWithFrameWorkKeepTheLoopAwake) {
  Plain& plain = engine.CreateObject("Plain").AddComponent<Plain>();
  harness.Step();
  EXPECT_FALSE(engine.NeedsEveryFrame()) << "a behaviour without Update needs no frames";
  Ticker& ticker = Add("Ticker");
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "waiting for its Start";
  harness.Step();
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "it has an Update";
  ticker.SetEnabled(false);
  EXPECT_FALSE(engine.NeedsEveryFrame());

  // The lambda is called at once and captures nothing. Captures live in the lambda object, which
  // is gone at the end of this statement, while the routine it made goes on.
  plain.StartRoutine([]() -> Routine { co_await WaitUntil([] { return false; }); }());
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "a condition is looked at every frame";
  plain.StopAllRoutines();
  harness.Step();
  EXPECT_FALSE(engine.NeedsEveryFrame());

  // Unlike a condition, a wait of fixed length tells the engine when it ends, so the loop can
  // sleep until then.
  plain.StartRoutine([]() -> Routine { co_await WaitForSeconds(3); }());
  EXPECT_FALSE(engine.NeedsEveryFrame()) << "a deadline is a due time, not frame work";
  ASSERT_TRUE(engine.SecondsToNextDue().has_value());
  EXPECT_NEAR(*engine.SecondsToNextDue(), 3.0, 1e-9);

  bool woken = false;
  engine.Queue().SetWake([&woken] { woken = true; });
  engine.Queue().Post([] {});
  EXPECT_TRUE(woken);
  EXPECT_TRUE(engine.NeedsEveryFrame()) << "a posted completion waits for a frame";
  // Removes the callback before woken goes out of scope, since the fixture's engine outlives this
  // test body.
  engine.Queue().SetWake(nullptr);
}

TEST_F(FrameFixture, DueRoutinesResumeInStartOrderAndMayStopEachOther) {
  Plain& owner = engine.CreateObject("Owner").AddComponent<Plain>();
  // Handed to the stopper by reference and filled in after the stopper has started. The stopper
  // reads it only on resuming, when the id is known.
  RoutineId second = 0;
  // The name is taken by value so that the routine keeps its own copy across the wait. The log is
  // a reference and belongs to the fixture, which outlives the routine.
  auto waiter = [](Log& log, std::string name, double seconds) -> Routine {
    co_await WaitForSeconds(seconds);
    log.push_back(name);
  };
  auto stopper = [](Engine& engine, Log& log, RoutineId& victim) -> Routine {
    co_await WaitForSeconds(0.5);
    log.push_back("stopper");
    engine.StopRoutine(victim);
  };
  owner.StartRoutine(waiter(log, "first", 1.0));
  owner.StartRoutine(stopper(engine, log, second));
  second = owner.StartRoutine(waiter(log, "second", 0.2));
  owner.StartRoutine(waiter(log, "third", 0.1));
  // By deadline the order would be third, second, stopper, first. By start order the stopper comes
  // before second, so second is stopped although its own deadline of 0.2 passed earlier.
  engine.Frame(2.0);  // everything is due in one frame
  EXPECT_EQ(log, (Log{"first", "stopper", "third"}))
      << "start order, not deadline order; a routine stopped earlier in the step never resumes";
  EXPECT_FALSE(engine.IsRoutineRunning(second));
}

TEST_F(FrameFixture, CallScheduledByADueCallWaitsForTheNextStep) {
  Plain& owner = engine.CreateObject("Owner").AddComponent<Plain>();
  owner.Invoke("Outer", 1.0, [&] {
    log.push_back("outer");
    // A delay of zero is due at once, yet it must not run within the step that is already working
    // through due calls. Otherwise a call that keeps scheduling itself with no delay could hold up
    // the frame forever.
    owner.Invoke("Inner", 0, [&] { log.push_back("inner"); });
  });
  engine.Frame(1.0);
  EXPECT_EQ(log, (Log{"outer"}));
  EXPECT_TRUE(owner.IsInvoking("Inner"));
  // A frame of no length is enough: the inner call needs another step, not more time.
  engine.Frame(0);
  EXPECT_EQ(log, (Log{"outer", "inner"}));
}

TEST_F(FrameFixture, CancellingOneObjectsTweensLeavesTheOthers) {
  GameObject& a = engine.CreateObject("A");
  GameObject& b = engine.CreateObject("B");
  bool aDone = false;
  bool bDone = false;
  engine.Tweens().MoveLocal(a, {10, 0, 0}, 1.0).OnComplete([&] { aDone = true; });
  // A second animation on the same object, so that Cancel has to remove more than the earliest
  // one.
  engine.Tweens().MoveLocal(a, {0, 10, 0}, 3.0);
  engine.Tweens().MoveLocal(b, {5, 0, 0}, 2.0).OnComplete([&] { bDone = true; });
  EXPECT_NEAR(*engine.SecondsToNextDue(), 1.0, 1e-9);
  engine.Tweens().Cancel(a);
  EXPECT_FALSE(engine.Tweens().IsTweening(a));
  EXPECT_TRUE(engine.Tweens().IsTweening(b));
  // With both of A's ends gone, at 1.0 and 3.0, the next due time is the end of B's move.
  EXPECT_NEAR(*engine.SecondsToNextDue(), 2.0, 1e-9) << "the cancelled ends are gone";
  harness.Run(5.0);
  EXPECT_FALSE(aDone) << "a cancelled animation never completes";
  EXPECT_TRUE(bDone);
  EXPECT_EQ(b.transform.localPosition, (Vec3{5, 0, 0}));
  // No frame ran between starting A's moves and cancelling them, so A never left its starting
  // place.
  EXPECT_EQ(a.transform.localPosition, (Vec3{0, 0, 0}));
}

TEST(SameDrawingTest, ComparesWhatReachesTheScreen) {
  auto picture = std::make_shared<Picture>(4, 4);
  DrawItem item;
  item.picture = picture;
  item.pictureVersion = picture->version;
  item.corners = {Vec2{0, 0}, Vec2{4, 0}, Vec2{4, 4}, Vec2{0, 4}};
  const DrawList list{item};

  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the changes captures anything.
    void (*change)(DrawItem&);
    bool same;
  };
  // Editing a picture in place keeps its pointer, so the version has to be compared as well. A
  // different picture of equal size counts as a change, while the path does not affect what is
  // drawn.
  const Case cases[] = {
      {"unchanged", [](DrawItem&) {}, true},
      {"diagnostic path", [](DrawItem& d) { d.path = "elsewhere"; }, true},
      {"moved", [](DrawItem& d) { d.corners[1].x += 0.5F; }, false},
      {"recoloured", [](DrawItem& d) { d.color.a = 128; }, false},
      {"picture edited", [](DrawItem& d) { ++d.pictureVersion; }, false},
      {"other picture", [](DrawItem& d) { d.picture = std::make_shared<Picture>(4, 4); }, false},
      {"fill", [](DrawItem& d) { d.fillAmount = 0.5F; }, false},
      {"text", [](DrawItem& d) { d.text = "7"; }, false},
  };
  for (const Case& c : cases) {
    // Each change works on a new copy, so that one row's difference cannot hide in the next.
    DrawList other = list;
    c.change(other[0]);
    EXPECT_EQ(SameDrawing(list, other), c.same) << c.what;
  }
  EXPECT_FALSE(SameDrawing(list, DrawList{item, item})) << "an item more";
}

}  // namespace
}  // namespace quarzel
