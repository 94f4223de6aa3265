#include "app/first_scene.h"

#include <cmath>
#include <memory>

#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

// A vertical felt-green gradient with a soft vignette.
PicturePtr Backdrop() {
  auto p = std::make_shared<Picture>(90, 160);
  for (int y = 0; y < p->Height(); ++y) {
    for (int x = 0; x < p->Width(); ++x) {
      const float t = static_cast<float>(y) / static_cast<float>(p->Height() - 1);
      const float dx = (static_cast<float>(x) / static_cast<float>(p->Width() - 1)) - 0.5F;
      const float dy = t - 0.45F;
      const float vignette = 1.0F - 0.55F * std::min(1.0F, (dx * dx + dy * dy) * 2.2F);
      const auto channel = [&](float top, float bottom) {
        return static_cast<std::uint8_t>(
            std::clamp((top + (bottom - top) * t) * vignette, 0.0F, 255.0F));
      };
      p->SetPixel(x, y, Color{channel(22, 8), channel(112, 52), channel(74, 36), 255});
    }
  }
  p->name = "splash-backdrop";
  return p;
}

GameObject& Label(Engine& engine, GameObject& parent, const std::string& name,
                  const std::string& text, Vec3 at, Vec2 size, int fontSize, bool bold,
                  Color color) {
  GameObject& o = engine.CreateObject(name, &parent);
  o.transform.localPosition = at;
  o.transform.size = size;
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.bold = bold;
  t.color = color;
  return o;
}

}  // namespace

void BuildFirstScene(Engine& engine) {
  GameObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& splash = engine.CreateObject("SplashScreen", &canvas);
  splash.transform.localPosition = {360, 640, 0};
  splash.transform.size = {720, 1280};
  Image& back = splash.AddComponent<Image>();
  back.picture = Backdrop();

  Label(engine, splash, "Title", "QUARZEL", {0, 160, 0}, {640, 140}, 96, true,
        Color{250, 240, 214, 255});
  Label(engine, splash, "Subtitle", "Dominoes where fives score", {0, 60, 0}, {640, 60}, 32, false,
        Color{214, 236, 220, 255});
  Label(engine, splash, "Loading", "Loading\u2026", {0, -420, 0}, {400, 50}, 26, false,
        Color{214, 236, 220, 200});
}

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kFirstSceneIndex, "Main", BuildFirstScene);
}

}  // namespace quarzel
