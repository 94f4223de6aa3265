#pragma once

#include <string>
#include <vector>

#include "online/network/room_transport.h"
#include "platform/engine/engine.h"

namespace quarzel::testing {

// Records what the network manager asks for; the test raises the service's events.
class FakeRoomTransport : public RoomTransport {
 public:
  struct Log {
    std::vector<std::string> connects;  // regions, in order
    std::vector<double> connectTimes;   // engine time of each connect
    int cancels = 0;
    int disconnects = 0;
    int pings = 0;
    bool connected = false;
    // Disconnect leaves the connection up this many IsConnected queries.
    int lingerQueries = 0;
    Handlers handlers;
  };

  FakeRoomTransport(Log& log, const Engine& engine) : log(log), engine(engine) {}
  void SetHandlers(Handlers handlers) override { log.handlers = std::move(handlers); }
  void Connect(const std::string& region) override {
    log.connected = false;
    log.connects.push_back(region);
    log.connectTimes.push_back(engine.Time());
  }
  void CancelAttempt() override { ++log.cancels; }
  void Disconnect() override { ++log.disconnects; }
  bool IsConnected() const override {
    if (log.lingerQueries > 0 && --log.lingerQueries == 0)
      log.connected = false;
    return log.connected;
  }
  void Ping() override { ++log.pings; }

 private:
  Log& log;
  const Engine& engine;
};

}  // namespace quarzel::testing
