/*
 * Pairs connections by query string and passes text between them. The first peer waits under its
 * query until a second arrives, then each is entered as the other's partner. One mutex guards both
 * maps, which hold weak pointers and so keep no connection alive.
 */
#include "tools/room_bench/bare_relay.h"

namespace quarzel::server::bench {

void BareRelay::OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) {
  std::lock_guard lock(mutex);
  const auto it = waiting.find(query);
  if (it == waiting.end()) {
    waiting[query] = peer;
    return;
  }
  if (const auto first = it->second.lock()) {
    partners[first.get()] = peer;
    partners[peer.get()] = first;
  }
  waiting.erase(it);
}

void BareRelay::OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) {
  std::shared_ptr<WebSocketPeer> partner;
  {
    // The lock covers only the lookup, so sends of different pairs do not wait for each other.
    std::lock_guard lock(mutex);
    const auto it = partners.find(peer.get());
    if (it != partners.end())
      partner = it->second.lock();
  }
  if (partner)
    partner->Send(text);
}

void BareRelay::OnClose(const std::shared_ptr<WebSocketPeer>& peer) {
  std::lock_guard lock(mutex);
  // Removes the raw-pointer key, so a later peer at the same address cannot inherit this partner.
  partners.erase(peer.get());
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    if (it->second.lock() == peer) {
      waiting.erase(it);
      break;
    }
  }
}

void BareRelay::OnShutdown() {
  std::lock_guard lock(mutex);
  for (auto& [raw, weak] : partners) {
    if (const auto peer = weak.lock())
      peer->Close();
  }
  partners.clear();
  waiting.clear();
}

}  // namespace quarzel::server::bench
