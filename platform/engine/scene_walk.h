#pragma once

#include <array>
#include <functional>
#include <optional>

#include "platform/engine/vector.h"

namespace quarzel {

class Engine;
class GameObject;

// Where an object's rectangle lands on the canvas, in drawing order.
struct PlacedObject {
  const GameObject* object = nullptr;
  std::array<Vec2, 4> corners{};  // bottom-left, bottom-right, top-right, top-left
  std::optional<Rect> clip;
  bool onScreenCanvas = false;
  float pixelScale = 1;  // canvas pixels per local unit, for text sizes
};

// Visits every active object in drawing order: the world through the main camera
// first (by sortingOrder, then tree order), then the screen canvases by sortOrder.
void WalkScene(const Engine& engine, const std::function<void(const PlacedObject&)>& visit);

bool QuadContains(const std::array<Vec2, 4>& quad, Vec2 point);

}  // namespace quarzel
