#pragma once

#include <memory>

#include "platform/engine/event.h"
#include "platform/engine/selectable.h"

namespace quarzel {

class GameObject;

// A horizontal value control. Dragging or pressing sets the value from the
// pointer's place along the rectangle; `fill` and `handle` follow the value.
class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Event<float> onValueChanged;
  std::weak_ptr<GameObject> fill;    // scaled horizontally from the left edge
  std::weak_ptr<GameObject> handle;  // moved along the track

  float Value() const { return value; }
  void SetValue(float v, bool notify = true);
  float NormalizedValue() const;

  void OnPointerDown(Vec2 position) override;
  void OnDrag(Vec2 position, Vec2 delta) override;

 protected:
  void Start() override;

 private:
  void SetFromPointer(Vec2 position);
  void UpdateVisuals();
  float value = 0;
};

}  // namespace quarzel
