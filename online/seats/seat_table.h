#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "online/match/match_room.h"
#include "online/seats/nickname.h"

namespace quarzel::online {

// Who sits where in a room, as every device works it out from the seat announcements in
// the room's one order. A seat belongs to the first announcement for it whose sender is
// still in the room; a later announcement for a held seat is refused on every device
// alike, so two devices never hold the same seat. The claim itself follows the order in
// which the service admitted the players, which all devices agree on, rather than only
// the time the kept announcements took to arrive.
class SeatTable {
 public:
  struct Holder {
    int actorNumber = 0;
    std::string playerName;
    int viewId = 0;
    // Empty for a player who is not signed in.
    std::string dataBaseID;
  };

  // SetUpPlayerIcon: the seat is taken by the sender unless another player still in the
  // room holds it. A sender that held another seat gives that one up. False when refused.
  bool Announce(Nickname seat, Holder holder, const std::vector<RoomMember>& present);

  // The seat `actorNumber` claims: the seat it already holds, else, taking the players
  // in admission order, each player without a seat gets the first seat nobody present
  // holds. nullopt when every seat is taken (or the actor is not in the room).
  std::optional<Nickname> ClaimFor(int actorNumber, const std::vector<RoomMember>& present) const;

  std::optional<Nickname> SeatOf(int actorNumber) const;
  const std::optional<Holder>& HolderOf(Nickname seat) const;
  // Slot1Avaialble .. Slot4Avaialble.
  bool Available(Nickname seat) const { return !HolderOf(seat).has_value(); }
  // The display name of the seat's player; empty while the seat is free.
  std::string NameOf(Nickname seat) const;
  void Clear();

 private:
  static bool IsPresent(int actorNumber, const std::vector<RoomMember>& present);
  std::array<std::optional<Holder>, 4> seats;
};

}  // namespace quarzel::online
