/*
 * Drives the engine through object creation, activation, destruction, scene loading and
 * reparenting, and checks the visible results. The lifecycle tests attach a Recorder that appends
 * callbacks to a log owned by the test, so their order can be compared as a list of strings.
 * Awake, OnEnable and OnDisable show up as soon as the triggering call returns, while Start,
 * Update and OnDestroy need a harness step. The reload test works through a per-type slot that
 * Manager claims in Awake.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/engine/single_instance.h"
#include "tests/platform_engine/recorder.h"

namespace quarzel {
namespace {

using testing::Recorder;
using Log = std::vector<std::string>;

TEST(Lifecycle, RunsInOrderAndDestroysAtEndOfFrame) {
  Log log;  // outlives the engine, whose teardown still reports
  Engine engine;
  Harness harness(engine);
  GameObject& o = engine.CreateObject("A");
  auto& r = o.AddComponent<Recorder>(log, "a");
  EXPECT_EQ(log, (Log{"a:Awake", "a:OnEnable"}));
  harness.Step();
  // Recorder's Update only raises a counter, so Start is still the last entry although the same
  // step also ran an update.
  EXPECT_EQ(log.back(), "a:Start");
  EXPECT_EQ(r.updates, 1);

  o.SetActive(false);
  EXPECT_EQ(log.back(), "a:OnDisable");
  harness.Step();
  EXPECT_EQ(r.updates, 1) << "an inactive object gets no Update";
  o.SetActive(true);
  EXPECT_EQ(log.back(), "a:OnEnable");
  harness.Step();
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:Start"), 1) << "Start runs once";

  log.clear();
  // The reference o dangles once the step has removed the object, so its end is observed through
  // this handle instead.
  auto handle = o.Handle();
  engine.Destroy(o);
  EXPECT_TRUE(log.empty()) << "destruction waits for the end of the frame";
  harness.Step();
  EXPECT_EQ(log, (Log{"a:OnDisable", "a:OnDestroy"}));
  EXPECT_TRUE(handle.expired());
}

TEST(Lifecycle, DestroyDuringFrameWaitsForItsEnd) {
  Log log;  // outlives the engine, whose teardown still reports
  Engine engine;
  Harness harness(engine);
  GameObject& victim = engine.CreateObject("Victim");
  victim.AddComponent<Recorder>(log, "v");
  auto handle = victim.Handle();

  class Killer : public Behaviour {
   public:
    std::weak_ptr<GameObject> target;
    bool sawAliveAfterDestroy = false;
    void Update() override {
      if (auto t = target.lock()) {
        GetEngine().Destroy(*t);
        sawAliveAfterDestroy = !target.expired();
      }
    }
  };
  auto& killer = engine.CreateObject("Killer").AddComponent<Killer>();
  // Must be set before the step: an empty target cannot be locked, and Update would then destroy
  // nothing.
  killer.target = handle;
  harness.Step();
  EXPECT_TRUE(killer.sawAliveAfterDestroy);
  EXPECT_TRUE(handle.expired());
  EXPECT_EQ(log.back(), "v:OnDestroy");
}

// No frame is stepped here, so the expected entries can only come from inside SetActive on the
// parent. ActiveSelf reports the child's own flag and stays true while the parent is off.
TEST(Lifecycle, InactiveObjectAwakesOnlyWhenActivated) {
  Log log;
  Engine engine;
  GameObject& parent = engine.CreateObject("Parent");
  parent.SetActive(false);
  GameObject& child = engine.CreateObject("Child", &parent);
  child.AddComponent<Recorder>(log, "c");
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.ActiveSelf());
  parent.SetActive(true);
  EXPECT_EQ(log, (Log{"c:Awake", "c:OnEnable"}));
}

class Manager : public Behaviour {
 public:
  explicit Manager(int id) : id(id) {}
  int id;
  bool claimed = false;

 protected:
  // Runs inside AddComponent, while the scene builder is still at work. Manager has no other code
  // that removes a rejected copy or keeps the first one across a reload, so the test depends on
  // Claim for both.
  void Awake() override { claimed = SingleInstance<Manager>::Claim(*this); }
};

TEST(SingleInstanceRule, FirstWinsAndSurvivesSceneReload) {
  Engine engine;
  Harness harness(engine);
  int built = 0;
  engine.RegisterScene(0, "Main", [&built](Engine& e) {
    // Raised before it is passed on, so the first load makes Manager 1 and the reload makes
    // Manager 2; the id then tells which copy holds the slot.
    ++built;
    e.CreateObject("Manager").AddComponent<Manager>(built);
    e.CreateObject("SceneThing");
  });
  int loadedIndex = -1;
  const Subscription loaded =
      engine.sceneLoaded.Subscribe([&loadedIndex](int index) { loadedIndex = index; });
  engine.LoadScene(0);
  EXPECT_EQ(loadedIndex, 0);
  ASSERT_NE(SingleInstance<Manager>::Get(), nullptr);
  EXPECT_EQ(SingleInstance<Manager>::Get()->id, 1);

  engine.LoadScene(0);
  // Destruction waits for the end of a frame, so the roots are counted only after a step.
  harness.Step();
  EXPECT_EQ(built, 2);
  EXPECT_EQ(SingleInstance<Manager>::Get()->id, 1);
  int managers = 0;
  int sceneThings = 0;
  for (const auto& root : engine.Roots()) {
    managers += root->Name() == "Manager";
    sceneThings += root->Name() == "SceneThing";
  }
  EXPECT_EQ(managers, 1) << "the second copy must have destroyed itself";
  EXPECT_EQ(sceneThings, 1) << "objects not marked to survive are replaced";
}

TEST(Scene, TreeOrderFindAndTransforms) {
  Engine engine;
  GameObject& canvas = engine.CreateObject("Canvas");
  GameObject& screen = engine.CreateObject("MainScreen", &canvas);
  GameObject& a = engine.CreateObject("A", &screen);
  GameObject& b = engine.CreateObject("B", &screen);
  b.tag = "Tile";
  EXPECT_EQ(engine.Find("Canvas/MainScreen/B"), &b);
  EXPECT_EQ(engine.Find("Canvas/Missing/B"), nullptr);
  EXPECT_EQ(engine.FindWithTag("Tile"), &b);
  EXPECT_EQ(b.Path(), "Canvas/MainScreen/B");

  b.SetAsFirstSibling();
  EXPECT_EQ(screen.Child(0), &b);
  b.SetAsLastSibling();
  EXPECT_EQ(screen.Child(1), &b);
  EXPECT_EQ(a.SiblingIndex(), 0);

  screen.transform.localPosition = {100, 50, 0};
  screen.transform.localRotation = 90;
  screen.transform.localScale = {2, 2, 1};
  // The parent scales (10, 0) to (20, 0), turns it by 90 degrees to (0, 20) and adds (100, 50),
  // which gives (100, 70).
  a.transform.localPosition = {10, 0, 0};
  const Vec3 world = a.Position();
  EXPECT_NEAR(world.x, 100, 1e-3);
  EXPECT_NEAR(world.y, 70, 1e-3);
  EXPECT_NEAR(a.Rotation(), 90, 1e-6);
  // Takes a world position, so the local one has to become (-25, 50) under the scaled and turned
  // parent.
  a.SetPosition({0, 0, 0});
  EXPECT_NEAR(a.Position().x, 0, 1e-3);
  EXPECT_NEAR(a.Position().y, 0, 1e-3);

  // With true the world position is kept and the local one rewritten; keeping (-25, 50) as local
  // would put x at -25 under the canvas.
  a.SetParent(&canvas, true);
  EXPECT_NEAR(a.Position().x, 0, 1e-3);
  EXPECT_EQ(a.Parent(), &canvas);
}

}  // namespace
}  // namespace quarzel
