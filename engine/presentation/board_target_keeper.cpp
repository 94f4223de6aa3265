#include "engine/presentation/board_target_keeper.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/presentation/table_layout.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"

namespace quarzel {
namespace {

constexpr float kTargetShort = 65;
constexpr float kTargetLong = 130;
// Canvas pixels kept between two shown targets.
constexpr float kGap = 6;

}  // namespace

BoardTargetKeeper::Placement BoardTargetKeeper::Keep(const Camera& camera, Vec3 world,
                                                     bool acrossScreen) {
  const float ppu = camera.PixelsPerUnit(world.z);
  if (ppu <= 0)
    return {world, 1};
  const float scale = std::max(1.0F, kMinimumTargetSide / (kTargetShort * ppu));
  const auto screen = camera.WorldToScreen(world);
  if (!screen)
    return {world, scale};
  // Half the target's size on screen; the right and left targets lie across.
  float halfW = kTargetShort * ppu * scale / 2;
  float halfH = kTargetLong * ppu * scale / 2;
  if (acrossScreen)
    std::swap(halfW, halfH);
  const table_layout::Area& area = table_layout::kBoardArea;
  const Vec2 kept{std::clamp(screen->x, area.left + halfW, area.right - halfW),
                  std::clamp(screen->y, area.bottom + halfH, area.top - halfH)};
  if (kept.x == screen->x && kept.y == screen->y)
    return {world, scale};
  return {camera.ScreenToWorld(kept, world.z), scale};
}

void BoardTargetKeeper::LateUpdate() {
  // Most frames show no target: the camera and the markers are looked up only for one shown.
  const Camera* camera = nullptr;
  // Each shown target's place on screen, before the shown ones are kept apart.
  struct Shown {
    GameObject* object;
    Placement placement;
    std::optional<Vec2> screen;
    Vec2 half;
  };
  std::array<std::optional<Shown>, 4> shown;
  for (std::size_t i = 0; i < refs.targets.size(); ++i) {
    GameObject* target = refs.targets[i].object.Get();
    if (!target || !target->ActiveSelf())
      continue;
    GameObject* marker = refs.markers[i].Get();
    if (!marker)
      continue;
    if (camera == nullptr)
      camera = refs.camera.Get();
    if (!camera)
      return;
    const bool across = i >= 2;  // the right and left targets are turned 90 degrees
    const Vec3 at = marker->transform.localPosition;
    // A target drawn larger than its place grows away from the arm's last tile, not over it.
    const float grow = (Keep(*camera, at, across).scale - 1) * kTargetLong / 2;
    static constexpr Vec3 kOutwards[4] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    const Placement placement = Keep(*camera, at + kOutwards[i] * grow, across);
    const float ppu = camera->PixelsPerUnit(placement.world.z);
    Vec2 half{kTargetShort * ppu * placement.scale / 2, kTargetLong * ppu * placement.scale / 2};
    if (across)
      std::swap(half.x, half.y);
    shown[i] = Shown{target, placement, camera->WorldToScreen(placement.world), half};
  }
  if (camera == nullptr)
    return;
  // Two arms' ends can come close (an arm turning towards another, or two targets kept at
  // one edge of the area): the one drawn later would then take the other's presses. Push
  // overlapping targets apart along the axis that needs the shorter move, inside the area.
  const table_layout::Area& area = table_layout::kBoardArea;
  const auto clampInArea = [&](Vec2& at, Vec2 half) {
    at.x = std::clamp(at.x, area.left + half.x, std::max(area.left + half.x, area.right - half.x));
    at.y =
        std::clamp(at.y, area.bottom + half.y, std::max(area.bottom + half.y, area.top - half.y));
  };
  std::array<bool, 4> moved{};
  for (int pass = 0; pass < 4; ++pass) {
    bool any = false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        if (!shown[i] || !shown[j] || !shown[i]->screen || !shown[j]->screen)
          continue;
        Vec2& a = *shown[i]->screen;
        Vec2& b = *shown[j]->screen;
        const Vec2 d{a.x - b.x, a.y - b.y};
        const Vec2 reach{shown[i]->half.x + shown[j]->half.x + kGap,
                         shown[i]->half.y + shown[j]->half.y + kGap};
        const Vec2 overlap{reach.x - std::abs(d.x), reach.y - std::abs(d.y)};
        if (overlap.x <= 0 || overlap.y <= 0)
          continue;
        const bool alongX = overlap.x < overlap.y;
        float& ai = alongX ? a.x : a.y;
        float& bj = alongX ? b.x : b.y;
        const float need = alongX ? overlap.x : overlap.y;
        const float gap = alongX ? d.x : d.y;
        const float dir = gap < 0 ? -1.0F : 1.0F;
        // Half each; what a target at the area's edge cannot take, the other one takes.
        const float aWas = ai;
        ai += dir * need / 2;
        clampInArea(a, shown[i]->half);
        bj -= dir * (need - std::abs(ai - aWas));
        clampInArea(b, shown[j]->half);
        moved[i] = moved[j] = any = true;
      }
    }
    if (!any)
      break;
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (moved[i])
      shown[i]->placement.world =
          camera->ScreenToWorld(*shown[i]->screen, shown[i]->placement.world.z);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i])
      continue;
    GameObject& target = *shown[i]->object;
    target.transform.localPosition = shown[i]->placement.world;
    const Vec3 now = target.transform.localScale;
    if (now.x != written[i].x || now.y != written[i].y)
      base[i] = now.x;  // a highlight pulse or a reset set it since the last frame
    const float scale = shown[i]->placement.scale;
    written[i] = Vec3{base[i] * scale, base[i] * scale, 1};
    target.transform.localScale = written[i];
  }
}

}  // namespace quarzel
