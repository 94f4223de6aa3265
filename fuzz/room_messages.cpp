// The room service's message handling, driven by three fake connections. Each input line
// is one event:
//
//   0<text>   connection 0 (or 1, 2) sends the frame <text>
//   x0        connection 0 drops; a new one takes its place
//
// Connections 0 and 1 open with "?region=eu", connection 2 with no region; all share one
// address, and connection 1 is signed in. What the service sends is read as a client would
// read it, and after every frame the rules the service keeps are checked on what the
// clients were told: every message is a JSON object with a string "op"; a connection is in
// at most one room; no room holds more players than its maximum; a room's events reach a
// member in increasing seq, none outside a room; a newcomer's kept log stays within its
// bound of entries and before its live events; TooManyGuesses answers only a lookup by
// name and closes nothing. Small limits (kept log, rooms per region, message and guess
// buckets) let short inputs reach the bounds; the limits' clock moves 1 ms a frame, so a
// run does not depend on how fast it goes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/frame_script.h"
#include "server/core/metrics.h"
#include "server/http/web_socket_service.h"
#include "server/rooms/room_limits.h"
#include "server/rooms/room_service.h"

namespace {

using nlohmann::json;
using namespace quarzel::server;

void Require(bool condition) {
  if (!condition)
    std::abort();
}

class FakePeer : public WebSocketPeer {
 public:
  void Send(std::string text) override {
    Require(!closed);  // nothing may follow the close
    inbox.push_back(std::move(text));
  }
  void Close() override { closed = true; }
  const std::string& Address() const override { return address; }
  const std::string& Account() const override { return account; }
  // A reader that keeps up: the feed is drained as soon as it has something.
  void SetFeed(std::shared_ptr<WebSocketFeed> next) override {
    feed = std::move(next);
    WakeFeed();
  }
  void WakeFeed() override {
    while (feed && !closed) {
      std::optional<std::string> text = feed->Next();
      if (!text)
        break;
      inbox.push_back(std::move(*text));
    }
  }

  std::shared_ptr<WebSocketFeed> feed;
  std::vector<std::string> inbox;
  bool closed = false;
  std::string address = "192.0.2.7";
  std::string account;
};

RoomLimits SmallLimits() {
  RoomLimits limits;
  limits.maxKeptEntries = 6;
  limits.maxKeptBytes = 1500;
  limits.maxRoomsPerRegion = 3;
  limits.roomListBatch = 2;
  limits.messageBurst = 60;
  limits.addressMessageBurst = 120;
  limits.accountMessageBurst = 50;
  limits.addressGuessBurst = 6;
  limits.accountGuessBurst = 4;
  return limits;
}

// What one client has been told.
struct ClientView {
  std::shared_ptr<FakePeer> peer;
  std::size_t read = 0;
  std::string region;
  std::optional<std::string> room;
  int maxPlayers = 0;
  std::int64_t lastSeq = 0;
  std::int64_t joinSeq = 0;
  bool inKeptLog = false;  // reading the kept log after joinedRoom
  std::size_t keptEntries = 0;
};

bool IsRoomEvent(const std::string& op) {
  static const std::set<std::string> events = {"playerJoined",  "playerLeft",  "masterChanged",
                                               "playerChanged", "roomChanged", "loadScene",
                                               "rpc",           "instantiated"};
  return events.count(op) > 0;
}

class Harness {
 public:
  Harness() : service({"eu", "us"}, metrics, limits, [this] { return now; }) {
    for (std::size_t slot = 0; slot < clients.size(); ++slot)
      Open(slot);
  }

  void Open(std::size_t slot) {
    ClientView fresh;
    fresh.peer = std::make_shared<FakePeer>();
    if (slot == 1)
      fresh.peer->account = "uid-fuzz";
    clients[slot] = fresh;
    service.OnOpen(clients[slot].peer, slot == 2 ? "" : "region=eu");
    Read(slot);
  }

  void Drop(std::size_t slot) {
    service.OnClose(clients[slot].peer);
    Open(slot);
  }

  void Frame(std::size_t slot, const std::string& text) {
    now += std::chrono::milliseconds(1);
    service.OnMessage(clients[slot].peer, text);
    for (std::size_t i = 0; i < clients.size(); ++i)
      Read(i);
    CheckRooms();
    // The server drops a connection the service closed; the client comes back anew.
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (clients[i].peer->closed)
        Drop(i);
    }
  }

  void End() {
    for (ClientView& client : clients)
      service.OnClose(client.peer);
    for (const auto& [region, count] : service.CountByRegion())
      Require(count == 0);
  }

 private:
  void Read(std::size_t slot) {
    ClientView& c = clients[slot];
    for (; c.read < c.peer->inbox.size(); ++c.read) {
      const std::string& text = c.peer->inbox[c.read];
      const json message = json::parse(text, nullptr, false);
      Require(message.is_object() && message.contains("op") && message.at("op").is_string());
      const std::string op = message.at("op");
      const bool kept = c.inKeptLog && (op == "rpc" || op == "instantiated") &&
                        message.at("seq").get<std::int64_t>() <= c.joinSeq;
      if (c.inKeptLog && !kept)
        c.inKeptLog = false;
      if (op == "connected") {
        Require(c.region.empty());
        c.region = message.at("region");
      } else if (op == "joinedRoom") {
        Require(!c.room);  // one room at a time
        const json& room = message.at("room");
        c.room = room.at("name").get<std::string>();
        c.maxPlayers = room.at("maxPlayers");
        Require(c.maxPlayers >= 2 && c.maxPlayers <= 4);
        Require(room.at("players").is_array() &&
                room.at("players").size() <= static_cast<std::size_t>(c.maxPlayers));
        c.joinSeq = message.at("seq");
        c.lastSeq = 0;
        c.inKeptLog = true;
        c.keptEntries = 0;
      } else if (op == "leftRoom") {
        Require(c.room && message.at("name") == *c.room);
        c.room.reset();
      } else if (op == "disconnected") {
        c.room.reset();
      } else if (op == "error") {
        Require(message.at("code").is_string() && message.at("message").is_string());
        if (message.at("code") == "TooManyGuesses") {
          const json request = message.value("request", json());
          Require(request == "getRoomEntryFee" || request == "joinRoom");
          Require(!c.peer->closed);
        }
      } else if (IsRoomEvent(op)) {
        Require(c.room.has_value());  // no room event outside a room
        const std::int64_t seq = message.at("seq");
        Require(seq > c.lastSeq);
        c.lastSeq = seq;
        if (kept) {
          ++c.keptEntries;
          Require(c.keptEntries <= limits.maxKeptEntries);
        } else {
          Require(seq > c.joinSeq);  // live events come after the kept log
        }
      }
    }
  }

  void CheckRooms() {
    std::map<std::pair<std::string, std::string>, int> members;
    std::map<std::pair<std::string, std::string>, int> maximum;
    for (const ClientView& c : clients) {
      if (!c.room)
        continue;
      const auto key = std::make_pair(c.region, *c.room);
      ++members[key];
      if (maximum.count(key))
        Require(maximum[key] == c.maxPlayers);
      maximum[key] = c.maxPlayers;
    }
    for (const auto& [key, count] : members)
      Require(count <= maximum[key]);
  }

  Metrics metrics;
  const RoomLimits limits = SmallLimits();
  RoomService::Clock::time_point now = RoomService::Clock::time_point{} + std::chrono::hours(1);
  RoomService service;
  std::vector<ClientView> clients = std::vector<ClientView>(3);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness harness;
  quarzel::fuzz::PlayFrameScript(harness, data, size, 3);
  harness.End();
  return 0;
}
