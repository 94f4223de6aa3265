/*
 * Subscribes to theme changes if a game manager exists, then applies once.
 */
#include "app/theme_follower.h"

#include "engine/game_manager.h"

namespace quarzel {

void ThemeFollower::Start() {
  if (auto* game = GameManager::Instance())
    Listen(game->ModeChange, [this] { Apply(); });
  Apply();
}

}  // namespace quarzel
