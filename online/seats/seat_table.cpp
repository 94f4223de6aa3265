/*
 * Keeps up to four seat holders and decides who may take a seat, judging presence by the member
 * list the caller passes in. ClaimFor only proposes a seat and changes nothing; Announce records
 * one. A holder who has left stays stored until the seat is taken over or cleared, so SeatOf and
 * NameOf can still report them.
 */
#include "online/seats/seat_table.h"

#include <algorithm>

namespace quarzel::online {

bool SeatTable::IsPresent(int actorNumber, const std::vector<RoomMember>& present) {
  return std::any_of(present.begin(), present.end(),
                     [actorNumber](const RoomMember& m) { return m.actorNumber == actorNumber; });
}

bool SeatTable::Announce(Nickname seat, Holder holder, const std::vector<RoomMember>& present) {
  auto& slot = seats[static_cast<std::size_t>(SeatIndex(seat))];
  if (slot && slot->actorNumber != holder.actorNumber && IsPresent(slot->actorNumber, present))
    return false;
  // Comes after the refusal check, so a refused sender keeps its old seat. A repeat announcement
  // empties the target slot too, and the new details then fill it.
  for (auto& other : seats) {
    if (other && other->actorNumber == holder.actorNumber)
      other.reset();
  }
  slot = std::move(holder);
  return true;
}

std::optional<Nickname> SeatTable::ClaimFor(int actorNumber,
                                            const std::vector<RoomMember>& present) const {
  if (!IsPresent(actorNumber, present))
    return std::nullopt;
  if (auto held = SeatOf(actorNumber))
    return held;
  std::array<bool, 4> taken{};
  for (std::size_t s = 0; s < seats.size(); ++s)
    taken[s] = seats[s] && IsPresent(seats[s]->actorNumber, present);
  // With seat index 0 held by present actor 1 and members 1, 2, 3 in that order, actor 3 claims
  // index 2, because index 1 is set aside for actor 2.
  for (const RoomMember& member : present) {
    if (SeatOf(member.actorNumber))
      continue;
    const auto free = std::find(taken.begin(), taken.end(), false);
    if (free == taken.end())
      return std::nullopt;
    *free = true;
    if (member.actorNumber == actorNumber)
      return static_cast<Nickname>(free - taken.begin());
  }
  return std::nullopt;
}

std::optional<Nickname> SeatTable::SeatOf(int actorNumber) const {
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (seats[s] && seats[s]->actorNumber == actorNumber)
      return static_cast<Nickname>(s);
  }
  return std::nullopt;
}

const std::optional<SeatTable::Holder>& SeatTable::HolderOf(Nickname seat) const {
  return seats[static_cast<std::size_t>(SeatIndex(seat))];
}

std::string SeatTable::NameOf(Nickname seat) const {
  const auto& holder = HolderOf(seat);
  return holder ? holder->playerName : std::string();
}

void SeatTable::Clear() {
  seats = {};
}

}  // namespace quarzel::online
