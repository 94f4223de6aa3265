#pragma once

#include <memory>

#include "platform/engine/selectable.h"

namespace quarzel {

class GameObject;

// A vertical list whose `content` child scrolls inside the object's rectangle,
// which clips it. Drags and the mouse wheel scroll; presses that do not move pass
// through to the rows' own buttons.
class ScrollList : public Selectable {
 public:
  std::weak_ptr<GameObject> content;
  float wheelStep = 60;

  // 0 shows the top of the content.
  float ScrollOffset() const { return offset; }
  void SetScrollOffset(float value);
  float MaxOffset() const;

  void OnDrag(Vec2 position, Vec2 delta) override;
  void Scroll(float wheelY);

 protected:
  void LateUpdate() override;

 private:
  void Apply();
  float offset = 0;
};

}  // namespace quarzel
