#pragma once

#include <string>
#include <vector>

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// How to play, as an overlay with a scrolling text.
class RulesScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  struct Section {
    std::string heading;
    std::string body;
  };
  static const std::vector<Section>& Sections();
  // The height a paragraph needs when wrapped at `width` canvas units.
  static float WrappedHeight(const std::string& text, float width, int fontSize);
  void OnCloseButtonClick();
};

}  // namespace quarzel
