/*
 * Turns room-list batches into rows under a list area found by path. Each batch entry first
 * removes the row of the same name and then, unless it is a removal notice, adds a fresh one; the
 * rows are laid out once per batch. The manager holds rows and area by weak handles, so it locks
 * them before use and skips those already gone.
 */
#include "online/rooms/room_listing_manager.h"

#include "online/lobby/room_element.h"
#include "online/network/network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/single_instance.h"

namespace quarzel {

RoomListingManager* RoomListingManager::Instance() {
  return SingleInstance<RoomListingManager>::Get();
}

RoomListingManager::RoomListingManager(std::string contentPath, RowTemplate roomElement)
    : roomElement(std::move(roomElement)), contentPath(std::move(contentPath)) {}

void RoomListingManager::Awake() {
  claimed = SingleInstance<RoomListingManager>::Claim(*this);
}

void RoomListingManager::Start() {
  // An area that is already set and still alive is kept; the path is looked up only without one.
  if (!claimed || !content.expired())
    return;
  if (GameObject* found = GetEngine().Find(contentPath))
    content = found->Handle();
}

void RoomListingManager::OnRoomListUpdate(const std::vector<RoomInfo>& roomList) {
  availableRoomList = roomList;
  auto area = content.lock();
  for (const RoomInfo& entry : roomList) {
    // An entry without the mark (a removal notice, a room of another app) counts as public.
    if (BoolProperty(entry.customProperties, kPrivateRoomProperty).value_or(false))
      continue;
    // Removing first keeps one row per name: an updated room loses its old row and reappears at
    // the end of the list, and a removal notice stops after this step.
    RemoveRow(entry.name);
    if (entry.removedFromList || !area || !roomElement)
      continue;
    RoomElement* row = roomElement(*area);
    if (row == nullptr)
      continue;
    row->SetUpRoomInfo(entry);
    roomsList.push_back(std::static_pointer_cast<RoomElement>(row->shared_from_this()));
  }
  LayOutRows();
}

void RoomListingManager::GetPrivateRoomEntryFee(const std::string& roomName,
                                                std::function<void(int fee)> done) {
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr) {
    // Posted to the engine's queue instead of called here, so the caller gets its answer in the
    // same deferred way as any other queued work.
    GetEngine().Queue().Post([done = std::move(done)] { done(NetworkManager::kNoAnswer); });
    return;
  }
  network->LookUpEntryFee(roomName, std::move(done));
}

void RoomListingManager::DestroyRoomFromList(const std::string& roomKey) {
  if (RemoveRow(roomKey))
    LayOutRows();
}

void RoomListingManager::ClearRows() {
  for (const auto& weak : roomsList) {
    if (auto row = weak.lock())
      GetEngine().Destroy(row->Object());
  }
  roomsList.clear();
  LayOutRows();
}

bool RoomListingManager::RemoveRow(const std::string& roomName) {
  for (auto it = roomsList.begin(); it != roomsList.end(); ++it) {
    auto row = it->lock();
    if (row && row->roomInfo.name == roomName) {
      // The erase invalidates the iterator, so the loop must end here; the locked handle keeps the
      // row alive until its object is destroyed.
      roomsList.erase(it);
      GetEngine().Destroy(row->Object());
      return true;
    }
  }
  return false;
}

void RoomListingManager::LayOutRows() {
  auto area = content.lock();
  if (!area)
    return;
  // Rows are centred on the area, first one on top: three rows give a height of 255 and y
  // positions 85, 0 and -85.
  const float height = kRowHeight * static_cast<float>(roomsList.size());
  area->transform.size.y = height;
  float y = height / 2 - kRowHeight / 2;
  for (const auto& weak : roomsList) {
    if (auto row = weak.lock()) {
      row->Object().transform.localPosition = {0, y, 0};
      y -= kRowHeight;
    }
  }
}

}  // namespace quarzel
