#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "server/http/web_socket_service.h"

namespace quarzel::server {

// The room list of one region and the connections watching it. Rooms report their listed
// entry here whenever it changes; a member gets the whole list on joining and then every
// change. Both go out as the member reads them (a feed of its socket), so what waits for
// a member is a cursor into the list and the rooms changed since, never copies of
// messages: a member that stops reading costs a bounded amount of memory however large
// the list or however busy the region.
class Lobby {
 public:
  // `batchSize`: entries per message of the whole list. `maxPending`: changed rooms a
  // member may have waiting before it counts as not reading and is cut off.
  Lobby(std::size_t batchSize, std::size_t maxPending);
  ~Lobby();
  Lobby(const Lobby&) = delete;
  Lobby& operator=(const Lobby&) = delete;

  // Sends the whole list (oldest room first, in batches) and then keeps `peer` informed;
  // a peer already watching starts again with the whole list.
  void AddMember(const std::shared_ptr<WebSocketPeer>& peer);
  void RemoveMember(const WebSocketPeer* peer);
  // A room (by its age `order`) is listed with `entry`, new or changed.
  void Publish(std::uint64_t order, nlohmann::json entry);
  // A room is no longer listed; nothing when it was not.
  void Unpublish(std::uint64_t order);

 private:
  class Member;
  struct Shared {
    std::size_t batchSize;
    std::size_t maxPending;
    std::mutex mutex;
    std::map<const WebSocketPeer*, std::shared_ptr<Member>> members;
    std::map<std::uint64_t, nlohmann::json> entries;
  };
  void Changed(std::uint64_t order, const std::string* removedName);

  std::shared_ptr<Shared> shared;
};

}  // namespace quarzel::server
