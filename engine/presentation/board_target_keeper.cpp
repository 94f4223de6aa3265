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

// Half a target's size on screen at `ppu` canvas pixels per unit; the right and left
// targets lie across.
Vec2 HalfOnScreen(float ppu, float scale, bool acrossScreen) {
  Vec2 half{kTargetShort * ppu * scale / 2, kTargetLong * ppu * scale / 2};
  if (acrossScreen)
    std::swap(half.x, half.y);
  return half;
}

// The nearest point to `at` where a target of half size `half` lies inside the board's
// area (its centre, should it be larger than the area).
Vec2 InArea(Vec2 at, Vec2 half) {
  const table_layout::Area& area = table_layout::kBoardArea;
  return {
      std::clamp(at.x, area.left + half.x, std::max(area.left + half.x, area.right - half.x)),
      std::clamp(at.y, area.bottom + half.y, std::max(area.bottom + half.y, area.top - half.y))};
}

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
  const Vec2 kept = InArea(*screen, HalfOnScreen(ppu, scale, acrossScreen));
  if (kept.x == screen->x && kept.y == screen->y)
    return {world, scale};
  return {camera.ScreenToWorld(kept, world.z), scale};
}

void BoardTargetKeeper::LateUpdate() {
  // Most frames show no target: they return before any of the work below is set up.
  for (const TargetView& target : refs.targets) {
    const GameObject* object = target.object.Get();
    if (object != nullptr && object->ActiveSelf()) {
      KeepShown();
      return;
    }
  }
}

void BoardTargetKeeper::KeepShown() {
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
    const Vec2 half =
        HalfOnScreen(camera->PixelsPerUnit(placement.world.z), placement.scale, across);
    shown[i] = Shown{target, placement, camera->WorldToScreen(placement.world), half};
  }
  if (camera == nullptr)
    return;
  // Two arms' ends can come close (an arm turning towards another, or two targets kept at
  // one edge of the area): the one drawn later would then take the other's presses. Push
  // overlapping targets apart along the axis that needs the shorter move, inside the area.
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
        a = InArea(a, shown[i]->half);
        bj -= dir * (need - std::abs(ai - aWas));
        b = InArea(b, shown[j]->half);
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
