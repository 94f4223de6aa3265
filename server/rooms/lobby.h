#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "server/http/web_socket_service.h"

namespace quarzel::server {

// The room list of one region and the connections watching it. Rooms report their listed
// entry here whenever it changes; a member gets the whole list on joining and then every
// change, in the order the changes were reported.
class Lobby {
 public:
  explicit Lobby(std::size_t batchSize) : batchSize(batchSize) {}

  // Sends the whole list (oldest room first, in batches) and then keeps `peer` informed.
  void AddMember(const std::shared_ptr<WebSocketPeer>& peer);
  void RemoveMember(const WebSocketPeer* peer);
  // A room (by its age `order`) is listed with `entry`, new or changed.
  void Publish(std::uint64_t order, nlohmann::json entry);
  // A room is no longer listed; nothing when it was not.
  void Unpublish(std::uint64_t order);

 private:
  void SendToMembers(const nlohmann::json& entry);

  const std::size_t batchSize;
  std::mutex mutex;
  std::map<const WebSocketPeer*, std::weak_ptr<WebSocketPeer>> members;
  std::map<std::uint64_t, nlohmann::json> entries;
};

}  // namespace quarzel::server
