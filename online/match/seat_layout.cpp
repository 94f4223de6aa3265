/*
 * Arranges the table around the local player by moving hands, icons and panels between the places
 * they were built in. The first call records those places, and later calls reuse them, since by
 * then the objects may have moved.
 */
#include "online/match/seat_layout.h"

#include "engine/presentation/player_icon.h"

namespace quarzel::online {

void SeatLayout::Apply(TableRefs& refs, Nickname localSeat) {
  if (!places) {
    Places p;
    for (std::size_t s = 0; s < 4; ++s) {
      const SeatView& seat = refs.seats[s];
      for (const auto& weak : seat.slots) {
        if (auto slot = weak.lock())
          p.hands[s].push_back(slot->transform);
      }
      if (auto icon = seat.icon.lock())
        p.icons[s] = icon->Object().transform.localPosition;
      if (auto panel = seat.panel.lock())
        p.panels[s] = panel->transform.localPosition;
    }
    places = std::move(p);
  }
  const SeatLayoutRow& row = kSeatLayoutTable[static_cast<std::size_t>(SeatIndex(localSeat))];
  for (std::size_t s = 0; s < 4; ++s) {
    SeatView& seat = refs.seats[s];
    // For PLAYER2, seat 2's hand is out and takes place 0, while seat 1's takes place 1.
    const auto hand = static_cast<std::size_t>(row.handOut[s] ? kHandOutPlace : kHandInPlace[s]);
    const std::vector<Transform>& slots = places->hands[hand];
    for (std::size_t k = 0; k < seat.slots.size() && k < slots.size(); ++k) {
      if (auto slot = seat.slots[k].lock())
        slot->transform = slots[k];
    }
    // The panel uses the same index, so it stays beside its icon.
    const auto at = static_cast<std::size_t>(row.iconUp[s] ? kIconUpPlace[s] : kIconDownPlace[s]);
    if (auto icon = seat.icon.lock())
      icon->Object().transform.localPosition = places->icons[at];
    if (auto panel = seat.panel.lock())
      panel->transform.localPosition = places->panels[at];
  }
}

}  // namespace quarzel::online
