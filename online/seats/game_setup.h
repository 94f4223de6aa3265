#pragma once

#include <functional>
#include <string>

#include "engine/presentation/table_refs.h"
#include "online/match/match_room.h"
#include "online/match/rejection_log.h"
#include "online/seats/seat_table.h"
#include "online/seats/seats_host.h"
#include "platform/engine/behaviour.h"

namespace quarzel {
class PlayerIcon;
}

namespace quarzel::online {

// The seats of the room on this device: claims this device's seat, announces it to the
// room (kept for later arrivals), shares the room key, and shows every announced seat's
// icon, name, panel and picture.
class GameSetup : public Behaviour {
 public:
  static constexpr double kClaimDelaySeconds = 1;

  void Attach(TableRefs refs, MatchRoom* room, SeatsHost* host);
  // SetPosition of the online match manager, for the claimed seat.
  std::function<void(const std::string& nickName)> setPosition;

  // This device's player object started: SetupPlayer after the claim delay.
  void PlayerObjectStarted(int viewId);
  void SetupPlayer();
  void SetPlayerIcon(const std::string& nickName, int viewID);
  void SetUpPlayerIcon(const std::string& nickName, const std::string& playerName, int viewID,
                       const std::string& dataBaseID, int sender);
  void RPC_ShareRoomKey(const std::string& tableKey);
  // A press on the icon of the seat named nickName: the seat's profile, "No Stats Found"
  // for a seat without an account; the local seat's icon opens the emoji panel.
  void OnDisplayProfileButtonClick(const std::string& nickName);
  static constexpr const char* kNoStatsFound = "No Stats Found";

  // A call addressed to the seat view (kSeatViewId), as the room delivered it.
  void OnRoomCall(const RoomCall& call);

  const SeatTable& Seats() const { return seats; }
  RejectionLog& Rejections() { return rejections; }
  // A new scene starts with every seat free.
  void Clear();

 private:
  void ShowSeat(Nickname seat, const std::string& playerName, const std::string& dataBaseID);
  void SetupProfileButton(PlayerIcon& icon);

  TableRefs refs;
  MatchRoom* room = nullptr;
  SeatsHost* host = nullptr;
  SeatTable seats;
  RejectionLog rejections;
  int ownViewId = 0;
  // A refused own announcement claims again, a bounded number of times.
  int claims = 0;
};

}  // namespace quarzel::online
