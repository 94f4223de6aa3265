/*
 * Picks the camera, flattens the scene into a list of draw items, compares two such lists and
 * finds what lies under a point. BuildDrawList and HitAt both hand a callback to WalkScene and
 * depend on its order: items are appended as objects arrive, and the last object to match a point
 * wins the hit. ControlAt then climbs from that object towards the root to find the control that
 * owns a press.
 */
#include <algorithm>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/scene_walk.h"
#include "platform/engine/selectable.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

// Searches depth first, the object before its children, so the first enabled camera in tree order
// wins. An inactive object ends its branch at once, since nothing below it can be active in the
// hierarchy.
Camera* FindCamera(const GameObject& o, bool requireTag) {
  if (!o.ActiveInHierarchy())
    return nullptr;
  if (auto* c = o.GetComponent<Camera>(); c != nullptr && c->IsActiveAndEnabled()) {
    if (!requireTag || o.tag == "MainCamera")
      return c;
  }
  for (const auto& child : o.Children()) {
    if (auto* c = FindCamera(*child, requireTag))
      return c;
  }
  return nullptr;
}

// Shrinks a rectangle's corners about its centre to the picture's aspect ratio.
void FitAspect(std::array<Vec2, 4>& q, const Picture& picture) {
  if (picture.Empty())
    return;
  // Corners 0 and 2 are opposite, so their midpoint is the centre. Width runs from 0 to 1 and
  // height from 0 to 3, which lets the fit work on a rotated rectangle too.
  const Vec2 centre = (q[0] + q[2]) * 0.5F;
  const float w = (q[1] - q[0]).Length();
  const float h = (q[3] - q[0]).Length();
  if (w <= 0 || h <= 0)
    return;
  const float aspect = static_cast<float>(picture.Width()) / static_cast<float>(picture.Height());
  float sx = 1;
  float sy = 1;
  // One axis shrinks and the other keeps its length. A square picture in a 200 by 100 box gives sx
  // = 100 * 1 / 200 = 0.5, so it ends up 100 by 100.
  if (w / h > aspect) {
    sx = (h * aspect) / w;
  } else {
    sy = (w / aspect) / h;
  }
  const Vec2 ax = (q[1] - q[0]) * 0.5F;
  const Vec2 ay = (q[3] - q[0]) * 0.5F;
  q[0] = centre - ax * sx - ay * sy;
  q[1] = centre + ax * sx - ay * sy;
  q[2] = centre + ax * sx + ay * sy;
  q[3] = centre - ax * sx + ay * sy;
}

// An image's mask as a fraction of its shorter side.
float MaskCorner(const Image& image, Vec2 size) {
  switch (image.mask) {
    case MaskShape::Round:
      return 0.5F;
    case MaskShape::RoundedRect: {
      // On a 200 by 40 box a radius of 10 gives 0.25, while 30 gives 0.75 and is clamped to 0.5. A
      // zero side yields 0 instead of a division by zero.
      const float shorter = std::min(size.x, size.y);
      return shorter > 0 ? std::clamp(image.maskRadius / shorter, 0.0F, 0.5F) : 0.0F;
    }
    case MaskShape::None:
      break;
  }
  return 0;
}

}  // namespace

// Makes two passes over the roots, so a tagged camera in the last root beats an untagged one in
// the first.
Camera* Engine::MainCamera() const {
  for (const auto& root : roots) {
    if (auto* c = FindCamera(*root, true))
      return c;
  }
  for (const auto& root : roots) {
    if (auto* c = FindCamera(*root, false))
      return c;
  }
  return nullptr;
}

namespace {

bool SameItem(const DrawItem& a, const DrawItem& b) {
  const auto sameClip = [](const std::optional<Rect>& x, const std::optional<Rect>& y) {
    if (x.has_value() != y.has_value())
      return false;
    return !x || (x->x == y->x && x->y == y->y && x->width == y->width && x->height == y->height);
  };
  // Pictures are compared by pointer, and the version catches a change made inside the same
  // picture. The path is not compared, so renaming an object does not by itself make two lists
  // differ.
  return a.kind == b.kind && a.corners == b.corners && sameClip(a.clip, b.clip) &&
         a.color == b.color && a.picture == b.picture &&
         (a.picture == nullptr || a.pictureVersion == b.pictureVersion) &&
         a.fillAmount == b.fillAmount && a.fillMethod == b.fillMethod &&
         a.fillClockwise == b.fillClockwise && a.filled == b.filled &&
         a.maskCorner == b.maskCorner && a.text == b.text && a.fontSize == b.fontSize &&
         a.bold == b.bold && a.wrap == b.wrap && a.alignment == b.alignment &&
         a.pixelScale == b.pixelScale && a.boxSize == b.boxSize && a.caret == b.caret &&
         a.selected == b.selected;
}

}  // namespace

bool SameDrawing(const DrawList& a, const DrawList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameItem);
}

void Engine::BuildDrawList(DrawList& out) const {
  out.clear();
  WalkScene(*this, [&out](const PlacedObject& placed) {
    const GameObject& o = *placed.object;
    if (const auto* image = o.GetComponent<Image>();
        image != nullptr && image->IsActiveAndEnabled()) {
      // A fully transparent image makes no item, yet HitAt ignores colour, so it can still take a
      // press.
      if (image->color.a > 0) {
        DrawItem item;
        item.kind = DrawItem::Kind::Picture;
        item.corners = placed.corners;
        const PicturePtr& picture = image->DrawnPicture();
        // Fits the item's copy of the corners. HitAt tests the placed corners, so the margins
        // beside a fitted picture still count as hits.
        if (image->preserveAspect && picture)
          FitAspect(item.corners, *picture);
        item.clip = placed.clip;
        item.color = image->color;
        item.picture = picture;
        item.pictureVersion = picture ? picture->version : 0;
        item.filled = image->filled;
        item.fillAmount = image->fillAmount;
        item.fillMethod = image->fillMethod;
        item.fillClockwise = image->fillClockwise;
        item.maskCorner = MaskCorner(*image, o.transform.size);
        item.path = o.Path();
        out.push_back(std::move(item));
      }
    }
    if (const auto* text = o.GetComponent<Text>(); text != nullptr && text->IsActiveAndEnabled()) {
      // An empty field still shows its caret.
      if ((!text->text.empty() || text->caret >= 0) && text->color.a > 0) {
        DrawItem item;
        item.kind = DrawItem::Kind::Text;
        item.corners = placed.corners;
        item.clip = placed.clip;
        item.color = text->color;
        item.text = text->text;
        item.fontSize = text->fontSize;
        item.bold = text->bold;
        item.wrap = text->wrap;
        item.alignment = text->alignment;
        item.pixelScale = placed.pixelScale;
        item.boxSize = o.transform.size;
        item.caret = text->caret;
        item.selected = text->selected;
        item.path = o.Path();
        out.push_back(std::move(item));
      }
    }
  });
}

const GameObject* Engine::HitAt(Vec2 point, bool* onScreen) const {
  const GameObject* top = nullptr;
  bool topOnScreen = false;
  WalkScene(*this, [&](const PlacedObject& placed) {
    const GameObject& o = *placed.object;
    bool target = false;
    if (const auto* image = o.GetComponent<Image>())
      target = image->raycastTarget && image->IsActiveAndEnabled();
    if (const auto* text = o.GetComponent<Text>(); !target && text != nullptr) {
      target = text->raycastTarget && text->IsActiveAndEnabled();
    }
    if (!target)
      return;
    if (placed.clip && !placed.clip->Contains(point))
      return;
    if (!QuadContains(placed.corners, point))
      return;
    top = &o;
    topOnScreen = placed.onScreenCanvas;
  });
  // Written on a miss too, as false.
  if (onScreen != nullptr)
    *onScreen = topOnScreen;
  return top;
}

Selectable* Engine::ControlAt(Vec2 point) const {
  const GameObject* top = HitAt(point, nullptr);
  if (top == nullptr)
    return nullptr;
  // The press belongs to the nearest control above the hit; a control that is
  // switched off still covers what lies beneath it.
  for (const GameObject* o = top; o != nullptr; o = o->Parent()) {
    for (const auto& c : o->Components()) {
      // A disabled control is passed over and the climb goes on. One that is enabled but not
      // interactable ends the search with null, so no control further up gets the press.
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s != nullptr && s->Enabled()) {
        return s->IsInteractable() ? s : nullptr;
      }
    }
  }
  return nullptr;
}

}  // namespace quarzel
