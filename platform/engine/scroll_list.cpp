#include "platform/engine/scroll_list.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace quarzel {

float ScrollList::MaxOffset() const {
  auto c = content.lock();
  if (!c)
    return 0;
  return std::max(0.0F, c->transform.size.y - GetTransform().size.y);
}

void ScrollList::SetScrollOffset(float value) {
  offset = std::clamp(value, 0.0F, MaxOffset());
  Apply();
}

void ScrollList::OnDrag(Vec2 /*position*/, Vec2 delta) {
  SetScrollOffset(offset + delta.y);
}

void ScrollList::Scroll(float wheelY) {
  SetScrollOffset(offset - wheelY * wheelStep);
}

void ScrollList::LateUpdate() {
  // The content may grow or shrink as rows are added; keep the offset in range.
  SetScrollOffset(offset);
}

void ScrollList::Apply() {
  auto c = content.lock();
  if (!c)
    return;
  // The content's top edge sits on the list's top edge, moved up by the offset.
  c->transform.localPosition.y = GetTransform().size.y / 2 - c->transform.size.y / 2 + offset;
}

}  // namespace quarzel
