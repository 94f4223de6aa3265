/*
 * Builds the loading overlay, a card with a ring and a waiting label, and turns the ring a little
 * on each update.
 */
#include "app/screens/loading_screen.h"

#include "app/game_screen.h"
#include "app/mode_response.h"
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
  GameObject& card = ui::Panel(root, "Card", {0, 0}, {380, 320});
  GameObject& spinner = ui::Node(card, "Spinner", {0, 40}, {120, 120});
  Image& ring = spinner.AddComponent<Image>();
  ring.picture = ui::SpinnerRing(120);
  // The ring is decoration and takes no touches itself.
  ring.raycastTarget = false;
  spinner.AddComponent<ModeResponse>();
  ui::AddText(card, "Label", "Please wait\u2026", {0, -80}, {320, 60}, 30, true,
              ui::TextRole::OnPanel);
  root.AddComponent<LoadingScreen>();
  return root;
}

// Looks the ring up by path, so "Card/Spinner" must match the names given in Build; after a rename
// the ring would simply stand still.
void LoadingScreen::Update() {
  if (GameObject* spinner = Object().Find("Card/Spinner"))
    spinner->transform.localRotation -= static_cast<float>(GetEngine().UnscaledDeltaTime() * 300.0);
}

}  // namespace quarzel
