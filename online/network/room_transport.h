#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarzel {

// One connection to the room service. Events run on the main thread; none runs after
// the transport is destroyed, and none of an attempt that was replaced or cancelled.
class RoomTransport {
 public:
  struct Handlers {
    // The service accepted the connection in this region.
    std::function<void(const std::string& region)> connected;
    // An established connection ended (not raised for attempts that never connected).
    std::function<void(const std::string& cause)> disconnected;
    std::function<void(const std::vector<std::string>& regions)> regions;
    std::function<void(int roundTripMs)> roundTrip;
    // The service refused the connect request (code such as "UnknownRegion").
    std::function<void(const std::string& code, const std::string& message)> refused;
  };

  virtual ~RoomTransport() = default;
  virtual void SetHandlers(Handlers handlers) = 0;
  // Starts a new attempt, dropping any earlier connection or attempt.
  virtual void Connect(const std::string& region) = 0;
  // Abandons an attempt that has not connected yet; a connection is left alone.
  virtual void CancelAttempt() = 0;
  // Ends the connection; raises `disconnected` ("ClientRequest") when one was established.
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  // Asks for a round-trip measurement while connected.
  virtual void Ping() = 0;
};

}  // namespace quarzel
