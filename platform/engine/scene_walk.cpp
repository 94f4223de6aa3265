/*
 * Finds where active objects land on the canvas and reports them in drawing order. WalkScene sends
 * a Walker down from each root; it projects rectangles, narrows the clip for scroll lists and
 * collects results in one world list or in a group per screen canvas. The visitor is called only
 * after the whole walk and the sorting are finished.
 */
#include "platform/engine/scene_walk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

// The box is axis-aligned, so for a rotated quad it covers more than the quad itself.
Rect Bounds(const std::array<Vec2, 4>& q) {
  float x0 = q[0].x;
  float x1 = q[0].x;
  float y0 = q[0].y;
  float y1 = q[0].y;
  for (const Vec2& p : q) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// out must point at a list before Visit runs. camera may be null, and then objects off a screen
// canvas cannot be placed.
struct Walker {
  const Camera* camera = nullptr;
  std::vector<std::pair<int, PlacedObject>>* out = nullptr;

  // False means that the object has no place on the canvas; placed.corners may be partly written
  // by then.
  bool Place(const GameObject& o, bool screen, PlacedObject& placed) const {
    const Vec2 size = o.transform.size;
    Vec3 corners[4] = {{-size.x / 2, -size.y / 2, 0},
                       {size.x / 2, -size.y / 2, 0},
                       {size.x / 2, size.y / 2, 0},
                       {-size.x / 2, size.y / 2, 0}};
    o.LocalToWorld(corners);
    for (int i = 0; i < 4; ++i) {
      const Vec3 world = corners[i];
      // Under a screen canvas the world coordinates are used directly as canvas pixels, so no
      // camera is needed.
      if (screen) {
        placed.corners[static_cast<std::size_t>(i)] = world.XY();
      } else {
        if (camera == nullptr)
          return false;
        auto p = camera->WorldToScreen(world);
        if (!p)
          return false;
        placed.corners[static_cast<std::size_t>(i)] = *p;
      }
    }
    // The scale is measured along the bottom edge: a width of 2 units shown 300 pixels long gives
    // 150. A zero width gives 1 instead of a division by zero.
    const float localWidth = size.x;
    const float shownWidth = (placed.corners[1] - placed.corners[0]).Length();
    placed.pixelScale = localWidth > 0 ? shownWidth / localWidth : 1.0F;
    return true;
  }

  // An inactive or dying object drops its whole subtree. screen and clip are passed by value, so
  // changes made here reach descendants but not siblings.
  void Visit(const GameObject& o, bool screen, std::optional<Rect> clip) const {
    if (!o.ActiveInHierarchy() || o.IsDestroyPending())
      return;
    if (const auto* canvas = o.GetComponent<Canvas>()) {
      if (canvas->IsActiveAndEnabled())
        screen = canvas->renderMode == Canvas::RenderMode::ScreenSpace;
    }
    PlacedObject placed;
    placed.object = &o;
    placed.clip = clip;
    placed.onScreenCanvas = screen;
    // An object that cannot be placed is left out, yet its children are still tried.
    const bool shown = Place(o, screen, placed);
    if (shown) {
      // The image's order counts when an object has both an image and a text.
      int order = 0;
      if (const auto* image = o.GetComponent<Image>())
        order = image->sortingOrder;
      else if (const auto* text = o.GetComponent<Text>())
        order = text->sortingOrder;
      out->push_back({screen ? 0 : order, placed});
    }
    std::optional<Rect> childClip = clip;
    if (shown) {
      // A list clips its descendants but not itself, and a list inside another can only shrink the
      // area.
      if (const auto* list = o.GetComponent<ScrollList>();
          list != nullptr && list->IsActiveAndEnabled()) {
        const Rect own = Bounds(placed.corners);
        childClip = clip ? clip->Intersect(own) : own;
      }
    }
    for (const auto& child : o.Children())
      Visit(*child, screen, childClip);
  }
};

}  // namespace

bool QuadContains(const std::array<Vec2, 4>& q, Vec2 p) {
  // Same side of all four edges, whichever way the quad winds.
  int sign = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec2 a = q[i];
    const Vec2 b = q[(i + 1) % 4];
    // The sign tells which side of the edge p lies on, and zero, on the edge's line, decides
    // nothing. For the unit square and p = (2, 0.5), the bottom edge gives 0.5 and the right edge
    // -1, so p is outside. The test needs a convex quad.
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross == 0)
      continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign == 0)
      sign = s;
    else if (s != sign)
      return false;
  }
  return true;
}

void WalkScene(const Engine& engine, const std::function<void(const PlacedObject&)>& visit) {
  Walker walker;
  walker.camera = engine.MainCamera();
  std::vector<std::pair<int, PlacedObject>> world;
  struct ScreenGroup {
    int sortOrder;
    std::vector<std::pair<int, PlacedObject>> items;
  };
  std::vector<ScreenGroup> screens;
  for (const auto& root : engine.Roots()) {
    const auto* canvas = root->GetComponent<Canvas>();
    if (canvas != nullptr && canvas->renderMode == Canvas::RenderMode::ScreenSpace) {
      ScreenGroup group{canvas->sortOrder, {}};
      // out points into this local group only during the visit; the group is moved afterwards and
      // the next root sets out again.
      walker.out = &group.items;
      walker.Visit(*root, true, std::nullopt);
      screens.push_back(std::move(group));
    } else {
      walker.out = &world;
      walker.Visit(*root, false, std::nullopt);
    }
  }
  // Stability keeps tree order among equals: A, B and C with orders 1, 0, 0 are visited as B, C,
  // A.
  std::stable_sort(world.begin(), world.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(screens.begin(), screens.end(),
                   [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
  for (const auto& [order, placed] : world)
    visit(placed);
  for (const auto& group : screens) {
    for (const auto& [order, placed] : group.items)
      visit(placed);
  }
}

}  // namespace quarzel
