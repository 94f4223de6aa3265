#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"

namespace quarzel {

class NetworkShell;

// Brings every device of a room onto the match scene: the master client loads it for the
// room once the room is joined, the others follow, and each device shows the online
// match screen once the scene is loaded. One instance, kept across scene loads.
class NetworkRoom : public Behaviour {
 public:
  static NetworkRoom* Instance();
  // The networked player object every device creates for itself on the match scene.
  static constexpr const char* kNetworkPlayerTemplate = "NetworkPlayer";

  NetworkRoom(NetworkShell& shell, int multiPlayerScene)
      : MultiPlayerScene(multiPlayerScene), shell(shell) {}

  // Build index of the scene loaded last.
  int CurrentScene = 0;
  // Build index of the match scene.
  int MultiPlayerScene;

  // Creates this device's networked player object for the whole room, at this object's
  // position, unrotated; its creation comes back as NetworkManager's objectCreated.
  void CreatePlayer();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnJoinedRoom();
  void OnSceneLoaded(int buildIndex);

  NetworkShell& shell;
  bool claimed = false;
  // Held only while enabled: a room joined or a scene loaded meanwhile is not ours to follow.
  Subscription joined;
  Subscription sceneLoaded;
};

}  // namespace quarzel
