#pragma once

#include <string>
#include <vector>

#include "platform/engine/vector.h"

namespace quarzel {

enum class Key { None, Backspace, Delete, Enter, Escape, Tab, Left, Right, Home, End };

// One input event, in canvas pixels (720 x 1280, origin bottom-left, y up).
// Mouse is pointer 0; touches use their own ids from 1 on.
struct InputEvent {
  // FocusGained / FocusLost: the app's window gained or lost the input focus.
  enum class Type {
    PointerDown,
    PointerMove,
    PointerUp,
    Wheel,
    Text,
    KeyDown,
    FocusGained,
    FocusLost
  };
  Type type = Type::PointerMove;
  int pointerId = 0;
  Vec2 position;
  float wheelY = 0;
  bool ctrl = false;
  std::string text;
  Key key = Key::None;

  static InputEvent Pointer(Type type, Vec2 position, int pointerId = 0) {
    InputEvent e;
    e.type = type;
    e.position = position;
    e.pointerId = pointerId;
    return e;
  }
};

struct Touch {
  int id = 0;
  Vec2 position;
  Vec2 startPosition;
};

// The state that behaviours poll during Update (camera drag, pinch, wheel zoom).
struct InputState {
  std::vector<Touch> touches;  // fingers currently down (not the mouse)
  Vec2 mousePosition;
  bool mouseHeld = false;
  bool mousePressedThisFrame = false;
  float wheelDelta = 0;  // summed this frame
  bool ctrlHeld = false;
  // The current press began on a screen control (drags of the table ignore it).
  bool pressStartedOnControl = false;
  std::vector<Key> keysDown;  // pressed this frame
  bool KeyDown(Key key) const {
    for (Key k : keysDown) {
      if (k == key)
        return true;
    }
    return false;
  }
};

}  // namespace quarzel
