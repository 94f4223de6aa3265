#pragma once

#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/picture.h"

namespace quarzel {

// A label drawn in the shipped font inside the object's rectangle.
class Text : public Behaviour {
 public:
  std::string text;
  int fontSize = 28;
  bool bold = false;
  bool wrap = true;
  Color color{20, 20, 20, 255};
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool raycastTarget = false;
  int sortingOrder = 0;
  // A text field's editing marks (single-line texts): a caret before the byte at `caret`
  // (-1: none) and the whole text shown as selected.
  int caret = -1;
  bool selected = false;
};

}  // namespace quarzel
