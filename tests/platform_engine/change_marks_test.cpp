/*
 * Checks three signals that save repeated looking: a version that differs once an object's direct
 * children change, the target of a running local move, and a routine condition that lets the
 * engine rest while it is false. Each test builds a small scene in its own engine, acts on it and
 * compares what the engine reports. Harness steps matter here, because destruction, queued work
 * and routines take effect in a frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/routine_waits.h"
#include "platform/engine/tween_system.h"

namespace quarzel {
namespace {

TEST(ChildrenVersion, ChangesWhenAChildJoinsLeavesOrMovesAndOnlyThen) {
  Engine engine;
  GameObject& a = engine.CreateObject("A");
  GameObject& b = engine.CreateObject("B");
  GameObject& first = engine.CreateObject("First", &a);
  GameObject& second = engine.CreateObject("Second", &a);
  struct Case {
    const char* what;
    std::function<void()> act;
    bool aChanges;
    bool bChanges;
  };
  // The rows share one tree and run in order, so each starts from what the last one left. The
  // second row puts Second first, which is what makes the third a move to the same place. After
  // the fourth, First belongs to B, so Deep is a grandchild of B and changes neither version.
  const Case cases[] = {
      {"a new child", [&] { engine.CreateObject("Third", &a); }, true, false},
      {"a sibling moved", [&] { second.SetAsFirstSibling(); }, true, false},
      {"a move to where it is", [&] { second.SetAsFirstSibling(); }, false, false},
      {"a child taken over", [&] { first.SetParent(&b); }, true, true},
      {"the same parent again", [&] { first.SetParent(&b); }, false, false},
      {"a grandchild added", [&] { engine.CreateObject("Deep", &first); }, false, false},
      {"a renamed child", [&] { second.SetName("Renamed"); }, false, false},
      {"a child switched off", [&] { second.SetActive(false); }, false, false},
      {"a child destroyed",
       [&] {
         // Destroy takes effect at the end of a frame, so a step must run before the version is
         // read again.
         engine.Destroy(second);
         Harness(engine).Step();
       },
       true, false},
  };
  for (const Case& c : cases) {
    const auto beforeA = a.ChildrenVersion();
    const auto beforeB = b.ChildrenVersion();
    c.act();
    EXPECT_EQ(a.ChildrenVersion() != beforeA, c.aChanges) << c.what;
    EXPECT_EQ(b.ChildrenVersion() != beforeB, c.bChanges) << c.what;
  }
}

TEST(TweenEnds, AFinishedMoveLandsExactlyOnItsTarget) {
  Engine engine;
  Harness harness(engine);
  GameObject& o = engine.CreateObject("Tile");
  o.transform.localPosition = {0.1F, 0.2F, 0.3F};
  // Thirds and sevenths have no exact binary form, so a last step computed from start plus
  // difference could miss by a rounding error. The checks below therefore compare exactly, not
  // within a tolerance.
  const Vec3 target{1.0F / 3, -2.0F / 7, 0.7F};
  engine.Tweens().MoveLocal(o, target, 0.3).SetEase(Ease::easeOutQuad);
  engine.Tweens().Scale(o, {0.37F, 1.1F, 1}, 0.3);
  harness.Run(0.5);
  EXPECT_EQ(o.transform.localPosition, target);
  EXPECT_EQ(o.transform.localScale, (Vec3{0.37F, 1.1F, 1}));
}

TEST(TweenEnds, TheNewestPositionAnimationTellsWhereAnObjectIsBound) {
  Engine engine;
  Harness harness(engine);
  GameObject& o = engine.CreateObject("Tile");
  auto& tweens = engine.Tweens();
  // Starts as true so that the false checked below proves the call writes it even when it returns
  // no value.
  bool moving = true;
  EXPECT_FALSE(tweens.LocalMoveEnd(o, moving).has_value());
  EXPECT_FALSE(moving) << "nothing runs";

  tweens.MoveLocal(o, {1, 2, 0}, 1.0);
  tweens.RotateZ(o, 90, 1.0);  // turns, does not move
  EXPECT_EQ(tweens.LocalMoveEnd(o, moving), (Vec3{1, 2, 0}));
  EXPECT_TRUE(moving);

  tweens.Move(o, {5, 5, 0}, 0.5);  // a newer move in world space wins
  EXPECT_FALSE(tweens.LocalMoveEnd(o, moving).has_value());
  EXPECT_TRUE(moving);

  // This move ends before the two still running, yet it is the one reported: start order decides,
  // not the time left.
  tweens.MoveLocal(o, {3, 4, 0}, 0.2);
  EXPECT_EQ(tweens.LocalMoveEnd(o, moving), (Vec3{3, 4, 0}));
  harness.Run(2.0);
  EXPECT_FALSE(tweens.LocalMoveEnd(o, moving).has_value());
  EXPECT_FALSE(moving) << "all ended";
}

class Waiter : public Behaviour {
 public:
  bool woken = false;
  bool plain = false;
  // Must be set before the first step, because Start begins the routine and its condition reads
  // through this pointer.
  bool* flag = nullptr;
  bool done = false;

 protected:
  void Start() override { StartRoutine(Wait()); }

 private:
  Routine Wait() {
    if (plain)
      co_await WaitUntil([this] { return *flag; });
    else
      co_await WaitUntilWoken([this] { return *flag; });
    done = true;
  }
};

// A woken condition lets the game sleep while it is false; the completion that makes it
// true, or its being true already, brings the frame that resumes the routine.
TEST(WokenCondition, AsksForAFrameOnlyOnceItHolds) {
  struct Case {
    const char* what;
    bool plain;
    std::function<void(Engine&, bool&)> makeTrue;
    bool sleepsMeanwhile;
  };
  const Case cases[] = {
      {"an answer posted to the queue", false,
       [](Engine& e, bool& flag) { e.Queue().Post([&flag] { flag = true; }); }, true},
      {"made true between frames", false, [](Engine&, bool& flag) { flag = true; }, true},
      {"a plain condition", true, [](Engine&, bool& flag) { flag = true; }, false},
  };
  for (const Case& c : cases) {
    Engine engine;
    Harness harness(engine);
    bool flag = false;
    auto& waiter = engine.CreateObject("Waiter").AddComponent<Waiter>();
    waiter.plain = c.plain;
    waiter.flag = &flag;
    harness.Step(2);
    EXPECT_EQ(!engine.NeedsEveryFrame(), c.sleepsMeanwhile) << c.what;
    EXPECT_FALSE(waiter.done) << c.what;
    c.makeTrue(engine, flag);
    // No step has run since makeTrue. In the posted case the flag is still false and the waiting
    // queue entry alone asks for the frame; in the second case the condition itself is found true.
    EXPECT_TRUE(engine.NeedsEveryFrame()) << c.what << ": a frame is wanted now";
    harness.Step(2);
    EXPECT_TRUE(waiter.done) << c.what;
    EXPECT_FALSE(engine.NeedsEveryFrame()) << c.what;
  }
}

}  // namespace
}  // namespace quarzel
