#include "app/screens/loading_screen.h"

#include "app/game_screen.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

GameObject& LoadingScreen::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "LoadingScreen", true);
  root.AddComponent<GameScreen>();
  GameObject& spinner = ui::Node(root, "Spinner", {0, 40}, {140, 140});
  Image& ring = spinner.AddComponent<Image>();
  ring.picture = ui::RoundedFill(140, 140, 70);
  ring.filled = true;
  ring.fillAmount = 0.75F;
  ring.raycastTarget = false;
  ui::AddImage(spinner, "Hole", {0, 0}, {104, 104}, ui::RoundedFill(104, 104, 52),
               Color{20, 22, 30, 255});
  ui::AddText(root, "Label", "Please wait\u2026", {0, -90}, {500, 60}, 32, true,
              ui::TextRole::OnBackground);
  root.AddComponent<LoadingScreen>();
  return root;
}

void LoadingScreen::Update() {
  if (GameObject* spinner = Object().Find("Spinner"))
    spinner->transform.localRotation -= static_cast<float>(GetEngine().UnscaledDeltaTime() * 300.0);
}

}  // namespace quarzel
