#pragma once

#include "platform/engine/event.h"
#include "platform/engine/selectable.h"

namespace quarzel {

class Button : public Selectable {
 public:
  Event<> onClick;
  // Simulates a completed press, as the script runner and tests do.
  void Press() {
    if (IsInteractable())
      OnClick();
  }
  void OnClick() override { onClick.Raise(); }
};

}  // namespace quarzel
