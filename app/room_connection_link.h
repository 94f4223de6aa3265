#pragma once

#include <string>

#include "app/ports/room_connection_port.h"
#include "online/network/network_shell.h"

namespace quarzel {

class Engine;

// Joins the network manager to the shell: the stored region, the busy overlay, the
// settings screen's region marks and the online match screen; and the room connection
// the shell's screens see. Must outlive the engine.
class RoomConnectionLink : public RoomConnectionPort, public NetworkShell {
 public:
  // The region used until the player picks one.
  static constexpr const char* kDefaultServerName = "eu";

  RoomConnectionLink();
  ~RoomConnectionLink() override;

  // Adds the persistent NetworkManager over quarzel-server's room service, at the server
  // of the deployment settings (may be empty) and the environment, with the lobby's room
  // list (RoomListingManager) and the scene following (NetworkRoom).
  void Build(Engine& engine, const std::string& deploymentFile);

  // RoomConnectionPort
  bool IsConnected() const override;
  int RoundTripMs() const override;
  void Disconnect() override;
  void Connect() override;

  // NetworkShell
  std::string StoredRegion() const override;
  void StoreRegion(const std::string& region) override;
  void ShowLoadingScreen() override;
  void HideLoadingScreen() override;
  void RefreshRegionMarks() override;
  void NotifyDisconnected() override;
  std::string StoredRoomKey() const override;
  void StoreRoomKey(const std::string& key) override;
  int Coins() const override;
  void SetMatchEntryFee(int fee) override;
  void ShowLobbyError(const std::string& text) override;
  void OpenJoinConfirmation(const std::string& roomKey, int fee) override;
  void ShowOnlineMatchScreen() override;
};

}  // namespace quarzel
