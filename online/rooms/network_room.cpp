/*
 * Puts the room on the match scene and gives this device its player there. The instance claimed in
 * Awake listens for joins and scene loads while enabled. A join makes the master client load the
 * match scene through the network manager, and each load of that scene on this device shows the
 * match screen and creates the player object.
 */
#include "online/rooms/network_room.h"

#include "online/network/network_manager.h"
#include "online/network/network_shell.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/single_instance.h"

namespace quarzel {

NetworkRoom* NetworkRoom::Instance() {
  return SingleInstance<NetworkRoom>::Get();
}

void NetworkRoom::Awake() {
  claimed = SingleInstance<NetworkRoom>::Claim(*this);
}

void NetworkRoom::OnEnable() {
  // An instance that lost the claim stays unsubscribed; otherwise one scene load would create two
  // player objects.
  if (!claimed)
    return;
  if (auto* network = NetworkManager::Instance())
    joined = network->roomJoined.Subscribe([this] { OnJoinedRoom(); });
  sceneLoaded = GetEngine().sceneLoaded.Subscribe([this](int index) { OnSceneLoaded(index); });
}

void NetworkRoom::OnDisable() {
  joined.Reset();
  sceneLoaded.Reset();
}

void NetworkRoom::OnJoinedRoom() {
  auto* network = NetworkManager::Instance();
  if (network != nullptr && network->IsMasterClient())
    network->LoadLevel(MultiPlayerScene);
}

void NetworkRoom::OnSceneLoaded(int buildIndex) {
  CurrentScene = buildIndex;
  if (buildIndex != MultiPlayerScene)
    return;
  shell.ShowOnlineMatchScreen();
  CreatePlayer();
}

void NetworkRoom::CreatePlayer() {
  auto* network = NetworkManager::Instance();
  if (network == nullptr || !network->InRoom())
    return;
  const Vec3 at = Object().Position();
  const float position[3] = {at.x, at.y, at.z};
  network->Instantiate(kNetworkPlayerTemplate, position, {});
}

}  // namespace quarzel
