/*
 * Supplies what the match screens' dialogs share: a dimming ground that stops presses and a
 * scale-in for the panel on it.
 */
#include "app/screens/match_dialogs.h"

#include "app/game_panel.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"

namespace quarzel {

GameObject& MatchVeil(GameObject& root, const std::string& name) {
  GameObject& veil = ui::Node(root, name, {0, 0}, {720, 1280});
  ui::AddVeil(veil);
  return veil;
}

GamePanel& PopIn(GameObject& panel) {
  auto& anim = panel.AddComponent<GamePanel>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  // Shorter than the 0.5 second pause delay of the offline leave dialog.
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0.5F, 0.5F, 1};
  anim.EndingValue = {1, 1, 1};
  return anim;
}

}  // namespace quarzel
