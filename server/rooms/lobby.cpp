/*
 * Keeps the room list of a region and feeds it to watching sockets on demand. Publish and
 * Unpublish update the shared entries, then Changed marks the room in the members' queues and
 * wakes those that had nothing else waiting. The socket pulls its text through Member::Next, first
 * the list in batches, then single changes. Entries, members and their queues share one mutex.
 */
#include "server/rooms/lobby.h"

#include <optional>
#include <vector>

#include "server/core/json_text.h"

namespace quarzel::server {

using nlohmann::json;

// One watcher's place in the list. Its own state is guarded by the lobby's mutex.
class Lobby::Member : public WebSocketFeed {
 public:
  Member(std::shared_ptr<Shared> shared, const std::shared_ptr<WebSocketPeer>& peer)
      : shared(std::move(shared)), peer(peer) {}

  std::optional<std::string> Next() override {
    std::lock_guard lock(shared->mutex);
    if (detached)
      return std::nullopt;
    return initial ? NextBatch() : NextChange();
  }

  // Under the lobby's mutex: the room of `order` changed (`removedName` set: it is no
  // longer listed). True when the member must be woken to send it.
  bool Changed(std::uint64_t order, const std::string* removedName) {
    // With the cursor at 5, a change to room 3 is queued because its entry has already gone out,
    // while one to room 7 is skipped.
    if (initial && (!cursor || order > *cursor))
      return false;  // the whole list has not reached it yet and will send it as it is then
    auto found = pending.find(order);
    if (found == pending.end()) {
      byChange.push_back(order);
      found = pending.emplace(order, Pending{std::prev(byChange.end()), {}}).first;
    } else {
      // A room changed again keeps its one slot and moves to the back; splice leaves the stored
      // iterator valid.
      byChange.splice(byChange.end(), byChange, found->second.position);
    }
    found->second.removedName =
        removedName ? std::optional<std::string>(*removedName) : std::nullopt;
    // One wake covers the queue: a second waiting room returns false, because the queue was
    // already due to be read.
    return !initial && byChange.size() == 1;
  }

  // Counts distinct rooms: ten changes to one room take one place.
  bool Overflowing() const { return pending.size() > shared->maxPending; }
  std::weak_ptr<WebSocketPeer>& Peer() { return peer; }
  void Detach() { detached = true; }

 private:
  struct Pending {
    std::list<std::uint64_t>::iterator position;
    std::optional<std::string> removedName;  // set: the room is no longer listed
  };

  // With 250 rooms and a batch size of 100 this sends 100, 100 and 50, with `more` true, true and
  // false. An empty list still gives one message with no rooms, which tells the client that the
  // list is complete.
  std::string NextBatch() {
    json batch = json::array();
    // Resumes by key rather than by a kept iterator, because rooms may be erased between two
    // batches.
    auto it = cursor ? shared->entries.upper_bound(*cursor) : shared->entries.begin();
    for (; it != shared->entries.end() && batch.size() < shared->batchSize; ++it) {
      batch.push_back(it->second);
      cursor = it->first;
    }
    const bool more = it != shared->entries.end();
    if (!more)
      initial = false;
    return DumpJson({{"op", "roomList"}, {"initial", true}, {"more", more}, {"rooms", batch}});
  }

  std::optional<std::string> NextChange() {
    if (byChange.empty())
      return std::nullopt;
    const std::uint64_t order = byChange.front();
    byChange.pop_front();
    const auto found = pending.find(order);
    json entry;
    if (found->second.removedName) {
      entry = {{"name", *found->second.removedName}, {"removed", true}};
    } else {
      entry = shared->entries.at(order);
    }
    pending.erase(found);
    return DumpJson(
        {{"op", "roomList"}, {"initial", false}, {"more", false}, {"rooms", json::array({entry})}});
  }

  std::shared_ptr<Shared> shared;
  std::weak_ptr<WebSocketPeer> peer;
  bool detached = false;
  bool initial = true;
  std::optional<std::uint64_t> cursor;  // the last room the whole list has sent
  std::list<std::uint64_t> byChange;    // changed rooms, least recently changed first
  std::unordered_map<std::uint64_t, Pending> pending;
};

Lobby::Lobby(std::size_t batchSize, std::size_t maxPending) : shared(std::make_shared<Shared>()) {
  // A batch size of 0 would never move the cursor, and the list would go on in empty batches
  // without end.
  shared->batchSize = std::max<std::size_t>(batchSize, 1);
  shared->maxPending = maxPending;
}

Lobby::~Lobby() {
  std::lock_guard lock(shared->mutex);
  // A socket may still hold its Member as a feed, and that keeps Shared alive; once detached, its
  // Next returns nothing.
  for (auto& [raw, member] : shared->members)
    member->Detach();
  shared->members.clear();
}

void Lobby::AddMember(const std::shared_ptr<WebSocketPeer>& peer) {
  auto member = std::make_shared<Member>(shared, peer);
  {
    std::lock_guard lock(shared->mutex);
    auto& slot = shared->members[peer.get()];
    if (slot)
      slot->Detach();
    slot = member;
  }
  peer->SetFeed(member);
}

void Lobby::RemoveMember(const WebSocketPeer* peer) {
  std::shared_ptr<Member> member;
  {
    std::lock_guard lock(shared->mutex);
    const auto found = shared->members.find(peer);
    if (found == shared->members.end())
      return;
    member = std::move(found->second);
    shared->members.erase(found);
    member->Detach();
  }
  if (auto open = member->Peer().lock())
    open->SetFeed(nullptr);
}

void Lobby::Publish(std::uint64_t order, json entry) {
  {
    std::lock_guard lock(shared->mutex);
    shared->entries[order] = std::move(entry);
  }
  Changed(order, nullptr);
}

void Lobby::Unpublish(std::uint64_t order) {
  std::string name;
  {
    std::lock_guard lock(shared->mutex);
    const auto it = shared->entries.find(order);
    if (it == shared->entries.end())
      return;
    name = it->second["name"].get<std::string>();
    shared->entries.erase(it);
  }
  Changed(order, &name);
}

// Peers are collected under the mutex and called after it, since a peer's feed takes the same
// mutex in Next. A member past maxPending is removed at once, so later changes cost it nothing
// more.
void Lobby::Changed(std::uint64_t order, const std::string* removedName) {
  std::vector<std::shared_ptr<WebSocketPeer>> wake;
  std::vector<std::shared_ptr<WebSocketPeer>> cut;
  {
    std::lock_guard lock(shared->mutex);
    for (auto it = shared->members.begin(); it != shared->members.end();) {
      Member& member = *it->second;
      const bool woken = member.Changed(order, removedName);
      if (member.Overflowing()) {
        // So far behind that it has not read the changes of every room: it is not reading.
        member.Detach();
        if (auto open = member.Peer().lock())
          cut.push_back(std::move(open));
        it = shared->members.erase(it);
        continue;
      }
      if (woken) {
        if (auto open = member.Peer().lock())
          wake.push_back(std::move(open));
      }
      ++it;
    }
  }
  for (const auto& peer : wake)
    peer->WakeFeed();
  for (const auto& peer : cut) {
    peer->SetFeed(nullptr);
    peer->Close();
  }
}

}  // namespace quarzel::server
