/*
 * Claims the shared GameManager slot in Awake; Instance() reads that same slot.
 */
#include "engine/game_manager.h"

#include "platform/engine/single_instance.h"

namespace quarzel {

GameManager* GameManager::Instance() {
  return SingleInstance<GameManager>::Get();
}

void GameManager::Awake() {
  SingleInstance<GameManager>::Claim(*this);
}

}  // namespace quarzel
