#include "platform/engine/camera.h"

#include <gtest/gtest.h>

#include "engine/presentation/camera_gestures.h"
#include "engine/presentation/table_presenter.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "tests/engine_match/match_fixture.h"

namespace quarzel {
namespace {

using testing::MatchFixture;
using Row = TablePresenter::DepthRow;

TEST(CameraRules, DepthTablesAndTheirEdges) {
  struct Case {
    int count;
    std::optional<float> horizontalTarget;
    std::optional<float> verticalOffline;
    std::optional<float> verticalOnline;
  } cases[] = {
      {2, std::nullopt, std::nullopt, std::nullopt},
      {3, -200, std::nullopt, std::nullopt},
      {6, -750, std::nullopt, -250},
      {7, -950, -250, -400},
      {18, -2600, -1700, -1800},
      {19, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto h = TablePresenter::HorizontalRow(c.count);
    const auto off = TablePresenter::VerticalRow(c.count, TablePresenter::DepthTable::Offline);
    const auto on = TablePresenter::VerticalRow(c.count, TablePresenter::DepthTable::Online);
    EXPECT_EQ(h ? std::optional<float>(h->target) : std::nullopt, c.horizontalTarget) << c.count;
    EXPECT_EQ(off ? std::optional<float>(off->target) : std::nullopt, c.verticalOffline) << c.count;
    EXPECT_EQ(on ? std::optional<float>(on->target) : std::nullopt, c.verticalOnline) << c.count;
  }
  EXPECT_EQ(TablePresenter::HorizontalRow(3)->threshold, -250)
      << "three tiles: threshold -250, target -200";
}

TEST(CameraRules, PinchAndPanClamps) {
  EXPECT_EQ(PinchZoom::ZoomedFieldOfView(80, 200, 400), 60) << "spread: 40 clamped to 60";
  EXPECT_EQ(PinchZoom::ZoomedFieldOfView(80, 400, 200), 100) << "pinch: 160 clamped to 100";
  EXPECT_NEAR(PinchZoom::ZoomedFieldOfView(80, 300, 320), 75, 1e-4);
  Engine engine;
  GameObject& cam = engine.CreateObject("Main Camera");
  cam.transform.localPosition = {700, 900, -300};
  CameraMovement::Pan(cam, -200, -200);  // the finger moves left and down: the camera right and up
  EXPECT_EQ(cam.transform.localPosition, (Vec3{760, 940, -300}));
  CameraMovement::Pan(cam, 2000, 2000);
  EXPECT_EQ(cam.transform.localPosition, (Vec3{-40, 140, -300}));
}

TEST(CameraRules, MarkerSpeedIsClipLengthOverTurnTime) {
  Engine engine;
  auto& animator = engine.CreateObject("timerImage").AddComponent<Animator>();
  animator.AddClip({"Other", 3.0, false, nullptr});
  animator.AddClip({"TimerAnim", 2.0, false, nullptr});
  TablePresenter::GetAndSetAnimatorSpeed(&animator, 10);
  EXPECT_FLOAT_EQ(animator.speed, 0.2F);
  TablePresenter::GetAndSetAnimatorSpeed(nullptr, 10);  // absent: nothing
}

TEST_F(MatchFixture, AutomaticModeStepsTheFieldOfViewBackToSixty) {
  auto camera = manager->Presenter()->Refs().camera.lock();
  manager->Presenter()->dominoAnimationSpeed = 0.5F;
  struct Case {
    float start;
    int steps;
    float end;
  } cases[] = {{70, 10, 60}, {60, 0, 60}, {55, 0, 55}, {62.5F, 3, 59.5F}};
  for (const Case& c : cases) {
    camera->fieldOfView = c.start;
    engine.CancelInvoke(*manager);
    manager->SetCamera();
    harness.Run(0.0);
    for (int i = 0; i < 100 && engine.IsInvoking(*manager, "UpdateFieldOfView"); ++i) {
      harness.Run(0.05);
    }
    EXPECT_NEAR(camera->fieldOfView, c.end, 1e-4) << c.start;
  }
}

TEST_F(MatchFixture, FollowPansTowardTheBoardAndBacksOffAsItGrows) {
  Start("TwoPlayersGame");
  auto cam = manager->Presenter()->Refs().cameraObject.lock();
  float farthest = 0;
  ASSERT_TRUE(RunUntil([&] {
    farthest = std::min(farthest, cam->transform.localPosition.z);
    const auto& b = State().board;
    return b.rightDominoes.size() + b.leftDominoes.size() >= 4 || !host.results.empty();
  }));
  harness.Run(3);
  const auto& b = State().board;
  if (b.rightDominoes.size() + b.leftDominoes.size() >= 4) {
    EXPECT_LE(cam->transform.localPosition.z, -399.0F)
        << "four tiles across: the camera moves back to -400";
  }
  // The manual mode stops the follow: the camera stays where it is.
  manager->OnCameraButtonClick();
  harness.Run(2);
  const Vec3 held = cam->transform.localPosition;
  EXPECT_EQ(held.z, 0) << "manual mode brings the camera to depth 0";
  harness.Run(10);
  EXPECT_EQ(cam->transform.localPosition.z, 0);
}

}  // namespace
}  // namespace quarzel
