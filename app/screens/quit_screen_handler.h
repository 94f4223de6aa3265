/*
 * Declares the two answers to a yes-or-no question, which Build wires to the buttons it creates.
 */
#pragma once

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The quit confirmation overlay.
class QuitScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  void OnYesButtonClick();
  void OnNoButtonClick();
};

}  // namespace quarzel
