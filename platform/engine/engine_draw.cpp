#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/scene_walk.h"
#include "platform/engine/selectable.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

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
  const Vec2 centre = (q[0] + q[2]) * 0.5F;
  const float w = (q[1] - q[0]).Length();
  const float h = (q[3] - q[0]).Length();
  if (w <= 0 || h <= 0)
    return;
  const float aspect = static_cast<float>(picture.Width()) / static_cast<float>(picture.Height());
  float sx = 1;
  float sy = 1;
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
      const float shorter = std::min(size.x, size.y);
      return shorter > 0 ? std::clamp(image.maskRadius / shorter, 0.0F, 0.5F) : 0.0F;
    }
    case MaskShape::None:
      break;
  }
  return 0;
}

}  // namespace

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

// Whether every pixel of `picture` is fully opaque. Remembered per picture and version,
// so a backdrop is scanned once, not on every frame it covers the screen.
bool Opaque(const PicturePtr& picture) {
  struct Seen {
    std::weak_ptr<const Picture> picture;
    std::uint64_t version = 0;
    bool opaque = false;
  };
  thread_local std::unordered_map<const Picture*, Seen> seen;
  auto it = seen.find(picture.get());
  if (it != seen.end() && it->second.picture.lock() == picture &&
      it->second.version == picture->version)
    return it->second.opaque;
  if (seen.size() > 512)
    std::erase_if(seen, [](const auto& entry) { return entry.second.picture.expired(); });
  const auto& pixels = picture->Pixels();
  bool opaque = !picture->Empty();
  for (std::size_t i = 3; opaque && i < pixels.size(); i += 4)
    opaque = pixels[i] == 255;
  seen[picture.get()] = Seen{picture, picture->version, opaque};
  return opaque;
}

struct Box {
  float left;
  float bottom;
  float right;
  float top;
};

Box BoundsOf(const std::array<Vec2, 4>& q) {
  Box b{q[0].x, q[0].y, q[0].x, q[0].y};
  for (const Vec2& p : q) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.bottom = std::min(b.bottom, p.y);
    b.top = std::max(b.top, p.y);
  }
  return b;
}

// The rectangle an item paints over completely, if it is an upright, unclipped, untinted
// opaque picture that covers at least the whole canvas: a screen's backdrop.
std::optional<Box> OpaqueCover(const DrawItem& item) {
  if (item.kind != DrawItem::Kind::Picture || item.color.a != 255 || item.filled || item.clip)
    return std::nullopt;
  const auto& q = item.corners;
  const bool upright = q[0].y == q[1].y && q[2].y == q[3].y && q[0].x == q[3].x && q[1].x == q[2].x;
  if (!upright)
    return std::nullopt;
  const Box b = BoundsOf(q);
  if (b.left > 0 || b.bottom > 0 || b.right < Canvas::kReferenceWidth ||
      b.top < Canvas::kReferenceHeight)
    return std::nullopt;
  if (!item.picture || !Opaque(item.picture))
    return std::nullopt;
  return b;
}

// A hundredth of a canvas pixel: what a chain of transforms may leave on an edge that
// lies exactly on another.
constexpr float kEdgeTolerance = 0.01F;

bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left - kEdgeTolerance && inner.right <= outer.right + kEdgeTolerance &&
         inner.bottom >= outer.bottom - kEdgeTolerance && inner.top <= outer.top + kEdgeTolerance;
}

}  // namespace

bool SameDrawing(const DrawList& a, const DrawList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameItem);
}

void Engine::BuildDrawList(DrawList& out) const {
  out.clear();
  // Images whose pictures are made on first draw, by item index: made only if they are
  // not hidden under an opaque cover, so art under the menu is never drawn or made.
  std::vector<std::pair<std::size_t, const Image*>> deferred;
  WalkScene(*this, [&out, &deferred](const PlacedObject& placed) {
    const GameObject& o = *placed.object;
    if (const auto* image = o.GetComponent<Image>();
        image != nullptr && image->IsActiveAndEnabled()) {
      if (image->color.a > 0) {
        DrawItem item;
        item.kind = DrawItem::Kind::Picture;
        item.corners = placed.corners;
        if (image->Deferred() && !image->preserveAspect) {
          deferred.emplace_back(out.size(), image);
        } else {
          const PicturePtr& picture = image->DrawnPicture();
          if (image->preserveAspect && picture)
            FitAspect(item.corners, *picture);
          item.picture = picture;
          item.pictureVersion = picture ? picture->version : 0;
        }
        item.clip = placed.clip;
        item.color = image->color;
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
  // From the top down, make the deferred pictures of what shows, until an opaque cover;
  // what lies wholly under the cover is dropped, what reaches past it is kept.
  const auto make = [&out](const std::pair<std::size_t, const Image*>& entry) {
    DrawItem& item = out[entry.first];
    item.picture = entry.second->DrawnPicture();
    item.pictureVersion = item.picture ? item.picture->version : 0;
  };
  std::size_t unmade = deferred.size();  // entries [0, unmade) are still to be made
  std::optional<Box> cover;
  std::size_t coverAt = 0;
  for (std::size_t i = out.size(); i-- > 0;) {
    for (; unmade > 0 && deferred[unmade - 1].first >= i; --unmade)
      make(deferred[unmade - 1]);
    if ((cover = OpaqueCover(out[i]))) {
      coverAt = i;
      break;
    }
  }
  if (!cover)
    return;
  std::vector<bool> hidden(coverAt);
  for (std::size_t i = 0; i < coverAt; ++i)
    hidden[i] = Inside(BoundsOf(out[i].corners), *cover);
  for (std::size_t k = 0; k < unmade; ++k) {
    if (!hidden[deferred[k].first])
      make(deferred[k]);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < coverAt && hidden[i])
      continue;
    if (kept != i)
      out[kept] = std::move(out[i]);
    ++kept;
  }
  out.resize(kept);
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
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s != nullptr && s->Enabled()) {
        return s->IsInteractable() ? s : nullptr;
      }
    }
  }
  return nullptr;
}

}  // namespace quarzel
