#pragma once

#include <memory>
#include <string>
#include <vector>

#include "online/network/network_shell.h"
#include "online/network/room_transport.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

// Keeps the app connected to the room service for as long as it runs: a new attempt
// every few seconds until connected, the stored region, the connection flags of
// GameManager, the region change and the round-trip time. One instance, kept across
// scene loads.
class NetworkManager : public Behaviour {
 public:
  static constexpr double kCheckDelaySeconds = 3.0;
  static constexpr double kPingIntervalSeconds = 2.0;
  static constexpr const char* kCheckCall = "CheckConnection";

  static NetworkManager* Instance();

  NetworkManager(std::unique_ptr<RoomTransport> transport, NetworkShell& shell,
                 std::string defaultServerName);
  ~NetworkManager() override;

  // "None" until a room is created or joined.
  std::string roomType = "None";
  // Region token used when no region is stored.
  std::string defaultServerName;

  // Picks the region (the stored one, else the default, then stored) and asks to connect.
  void ConnectToServer();
  // Moves the connection to another region. False (and nothing changes) when not connected.
  bool ChangeRegion(const std::string& serverToken);
  void Disconnect();
  bool IsConnected() const;
  // The latest measured round trip; 0 before the first answer.
  int RoundTripMs() const { return roundTripMs; }
  // Loopback answers can take 0 ms, so whether any answer came is told apart.
  bool RoundTripMeasured() const { return roundTripMeasured; }
  // The regions the service offers, as it last reported them.
  const std::vector<std::string>& Regions() const { return regions; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void CheckConnection();
  void OnConnected(const std::string& region);
  void OnDisconnected(const std::string& cause);
  void OnRefused(const std::string& code, const std::string& message);
  Routine RegionChangeRoutine();

  std::unique_ptr<RoomTransport> transport;
  NetworkShell& shell;
  std::vector<std::string> regions;
  int roundTripMs = 0;
  bool roundTripMeasured = false;
  double nextPingAt = 0;
  bool claimed = false;
};

}  // namespace quarzel
