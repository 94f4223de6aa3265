#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/rooms/room_records.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

class GameObject;
class RoomElement;

// Keeps the online lobby's list of public rooms up to date from the service's room-list
// batches: one row per room name, rows 85 units apart, private rooms never shown. One
// instance, kept across scene loads.
class RoomListingManager : public Behaviour {
 public:
  static constexpr float kRowHeight = 85;

  static RoomListingManager* Instance();

  // Builds one row under the list area; the app's row template.
  using RowTemplate = std::function<RoomElement*(GameObject& content)>;

  // `contentPath` names the list area, looked up when the manager starts.
  RoomListingManager(std::string contentPath, RowTemplate roomElement);

  std::weak_ptr<GameObject> content;
  RowTemplate roomElement;
  // Rows shown, in the order they were added.
  std::vector<std::weak_ptr<RoomElement>> roomsList;
  // The latest batch, as received.
  std::vector<RoomInfo> availableRoomList;

  void OnRoomListUpdate(const std::vector<RoomInfo>& roomList);
  // The room's entry fee from the service: `done` gets it, -1 when there is no such room
  // (exact, case-sensitive name), or NetworkManager::kNoAnswer.
  void GetPrivateRoomEntryFee(const std::string& roomName, std::function<void(int fee)> done);
  void DestroyRoomFromList(const std::string& roomKey);
  // Destroys every shown row (a whole new list follows).
  void ClearRows();

 protected:
  void Awake() override;
  void Start() override;

 private:
  // Removes and destroys the first shown row of that name; false when there is none.
  bool RemoveRow(const std::string& roomName);
  void LayOutRows();

  std::string contentPath;
  bool claimed = false;
};

}  // namespace quarzel
