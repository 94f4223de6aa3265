/*
 * Takes the place of the room service in unit tests: requests are counted or appended to a log and
 * nothing is sent. The test owns the log, sets the connection state in it and calls the handlers
 * stored there to play the service's events. No request raises an event by itself, so the test
 * decides when an answer comes, if at all.
 */
#pragma once

#include <string>
#include <vector>

#include "online/network/room_transport.h"
#include "platform/engine/engine.h"

namespace quarzel::testing {

// Records what the network manager asks for; the test raises the service's events.
class FakeRoomTransport : public RoomTransport {
 public:
  // Kept outside the transport because the manager takes the transport over by unique_ptr, while
  // the test still needs to reach the record.
  struct Log {
    std::vector<std::string> connects;  // regions, in order
    std::vector<double> connectTimes;   // engine time of each connect
    int cancels = 0;
    int disconnects = 0;
    int pings = 0;
    bool connected = false;
    // Disconnect leaves the connection up this many IsConnected queries.
    int lingerQueries = 0;
    // Filled by SetHandlers, so a test can raise events once the manager has registered.
    Handlers handlers;
    // Room requests, one line each ("create NAME", "join NAME", "lobby", ...).
    std::vector<std::string> requests;
    RoomOptions lastOptions;
    std::vector<RoomValue> lastArgs;
  };

  FakeRoomTransport(Log& log, const Engine& engine) : log(log), engine(engine) {}
  void SetHandlers(Handlers handlers) override { log.handlers = std::move(handlers); }
  void Connect(const std::string& region) override {
    // A new attempt starts unconnected until the test sets the flag.
    log.connected = false;
    log.connects.push_back(region);
    log.connectTimes.push_back(engine.Time());
  }
  void CancelAttempt() override { ++log.cancels; }
  // Leaves `connected` as it is, so the test chooses when the connection ends.
  void Disconnect() override { ++log.disconnects; }
  bool IsConnected() const override {
    // With `lingerQueries` at 3 and a live connection, two calls return true, then the third
    // clears the flag and returns false.
    if (log.lingerQueries > 0 && --log.lingerQueries == 0)
      log.connected = false;
    return log.connected;
  }
  void Ping() override { ++log.pings; }

  void JoinLobby() override { log.requests.push_back("lobby"); }
  void CreateRoom(const std::string& name, const RoomOptions& options) override {
    log.lastOptions = options;
    log.requests.push_back("create " + name);
  }
  void JoinRoom(const std::string& name) override { log.requests.push_back("join " + name); }
  void JoinRandomRoom() override { log.requests.push_back("random"); }
  void LeaveRoom() override { log.requests.push_back("leave"); }
  void LookUpEntryFee(const std::string& name) override { log.requests.push_back("fee " + name); }
  void SetNickName(const std::string& name) override { log.requests.push_back("nick " + name); }
  void SetRoomProperties(const RoomProperties&) override { log.requests.push_back("properties"); }
  void SetRoomOpen(bool isOpen) override { log.requests.push_back(isOpen ? "open" : "close"); }
  void LoadScene(int buildIndex) override {
    log.requests.push_back("scene " + std::to_string(buildIndex));
  }
  void SendCall(int viewId, const std::string& method, const std::vector<RoomValue>& args,
                RpcTarget target, bool keep) override {
    log.lastArgs = args;
    // A kept call of view 5 to the others becomes "rpc 5 SetUpPlayerIcon others kept".
    log.requests.push_back("rpc " + std::to_string(viewId) + " " + method +
                           (target == RpcTarget::All ? " all" : " others") + (keep ? " kept" : ""));
  }
  void CreateObject(const std::string& templateName, const float (&)[3],
                    const std::vector<RoomValue>&) override {
    log.requests.push_back("instantiate " + templateName);
  }

 private:
  // Both references must outlive the transport.
  Log& log;
  const Engine& engine;
};

}  // namespace quarzel::testing
