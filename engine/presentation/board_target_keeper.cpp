#include "engine/presentation/board_target_keeper.h"

#include <algorithm>

#include "engine/presentation/table_layout.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"

namespace quarzel {
namespace {

constexpr float kTargetShort = 65;
constexpr float kTargetLong = 130;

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
    target->transform.localPosition = placement.world;
    const Vec3 now = target->transform.localScale;
    if (now.x != written[i].x || now.y != written[i].y)
      base[i] = now.x;  // a highlight pulse or a reset set it since the last frame
    written[i] = Vec3{base[i] * placement.scale, base[i] * placement.scale, 1};
    target->transform.localScale = written[i];
  }
}

}  // namespace quarzel
