/*
 * Keeps a region's listed rooms and sends them to watching connections, first as a full list and
 * then as single changes. One mutex covers both the sending and the maps, so a change cannot slip
 * in between a newcomer's batches or be missed after them.
 */
#include "server/rooms/lobby.h"

#include "server/core/json_text.h"

namespace quarzel::server {

using nlohmann::json;

void Lobby::AddMember(const std::shared_ptr<WebSocketPeer>& peer) {
  std::lock_guard lock(mutex);
  members[peer.get()] = peer;
  json batch = json::array();
  std::size_t left = entries.size();
  for (const auto& [order, entry] : entries) {
    batch.push_back(entry);
    --left;
    // A full batch goes out here just if more entries follow. With a batch size of 2, five rooms
    // go as 2, 2 and 1, and four as 2 and 2. An empty list still gets its closing message.
    if (batch.size() == batchSize && left > 0) {
      peer->Send(
          DumpJson({{"op", "roomList"}, {"initial", true}, {"more", true}, {"rooms", batch}}));
      batch = json::array();
    }
  }
  peer->Send(DumpJson({{"op", "roomList"}, {"initial", true}, {"more", false}, {"rooms", batch}}));
}

void Lobby::RemoveMember(const WebSocketPeer* peer) {
  std::lock_guard lock(mutex);
  members.erase(peer);
}

void Lobby::Publish(std::uint64_t order, json entry) {
  std::lock_guard lock(mutex);
  SendToMembers(entry);
  entries[order] = std::move(entry);
}

void Lobby::Unpublish(std::uint64_t order) {
  std::lock_guard lock(mutex);
  const auto it = entries.find(order);
  if (it == entries.end())
    return;
  // The removal message needs the stored name, so it is built before the entry is erased.
  SendToMembers({{"name", it->second["name"]}, {"removed", true}});
  entries.erase(it);
}

// The caller must hold the mutex. The text is serialized once for all members.
void Lobby::SendToMembers(const json& entry) {
  if (members.empty())
    return;
  const std::string text = DumpJson(
      {{"op", "roomList"}, {"initial", false}, {"more", false}, {"rooms", json::array({entry})}});
  for (const auto& [raw, weak] : members) {
    if (const auto peer = weak.lock())
      peer->Send(text);
  }
}

}  // namespace quarzel::server
