#pragma once

namespace quarzel {

// What the shell sees of the realtime room service. Connected or not is mirrored in
// GameManager.connectedToRoomServer by the network manager.
class RoomConnectionPort {
 public:
  virtual ~RoomConnectionPort() = default;
  virtual bool IsConnected() const = 0;
  virtual int RoundTripMs() const = 0;
  virtual void Disconnect() = 0;
  // Connects with the stored region.
  virtual void Connect() = 0;
};

// No network manager wired in: never connected.
class NoRoomConnection : public RoomConnectionPort {
 public:
  bool IsConnected() const override { return false; }
  int RoundTripMs() const override { return 0; }
  void Disconnect() override {}
  void Connect() override {}
};

}  // namespace quarzel
