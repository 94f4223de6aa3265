#pragma once

#include <array>

#include "engine/presentation/table_refs.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/vector.h"

namespace quarzel {

// Keeps the board's shown targets where the player can see and press them: a target
// whose place lies outside the board's part of the screen (under the hud, or off screen)
// is drawn at the nearest point inside it, towards its place, and a zoomed-out camera
// never draws a target or its points label smaller than a finger can press and an eye
// can read. Two shown targets never lie over each other. A target inside the area and
// clear of the others sits exactly on its marker.
class BoardTargetKeeper : public Behaviour {
 public:
  TableRefs refs;
  // Shortest on-screen side of a target, in canvas pixels.
  static constexpr float kMinimumTargetSide = 58;

  // Where a target whose marker is at `world` is drawn, and at what scale, for `camera`.
  struct Placement {
    Vec3 world;
    float scale;
  };
  static Placement Keep(const Camera& camera, Vec3 world, bool acrossScreen);

 protected:
  void LateUpdate() override;
  // It follows the camera and the markers, which move only on frames that run.
  bool NeedsFrames() const override { return false; }

 private:
  void KeepShown();

  // The scale this keeper last wrote on each target and the scale it grew from, so that a
  // highlight's pulse is kept and the keeper's own factor never compounds.
  std::array<Vec3, 4> written{};
  std::array<float, 4> base{1, 1, 1, 1};
};

}  // namespace quarzel
