/*
 * Builds the shuffled stock and moves tiles from it into hands. GenerateRandomDominoesDeck copies
 * the set into the deck in the order ShuffleOrder gives; DealHands and DrawDomino then both take
 * tiles through DistributeDominoes. The front of the deck is the next tile to leave it, so the
 * shuffle order fixes both the deal and the later draws.
 */
#include "engine/rules/deck.h"

#include <algorithm>
#include <cstddef>

namespace quarzel::rules {
namespace {

// A sound source needs about 110 draws on average; this many means the source is broken.
constexpr int kMaxShuffleDraws = 100000;

}  // namespace

std::array<int, kDominoCount> ShuffleOrder(const RandomRange& random) {
  std::array<int, kDominoCount> order{};
  std::array<bool, kDominoCount> taken{};
  int count = 0;
  for (int draws = 0; count < kDominoCount && draws < kMaxShuffleDraws; ++draws) {
    const int k = random(0, kDominoCount - 1);
    if (k < 0 || k >= kDominoCount || taken[static_cast<std::size_t>(k)]) {
      continue;
    }
    taken[static_cast<std::size_t>(k)] = true;
    order[static_cast<std::size_t>(count++)] = k;
  }
  // Does nothing after a complete shuffle. Otherwise each pass fills one slot, so it ends after at
  // most 28 more draws whatever the source returns.
  while (count < kDominoCount) {
    std::vector<int> remaining;
    for (int k = 0; k < kDominoCount; ++k) {
      if (!taken[static_cast<std::size_t>(k)]) {
        remaining.push_back(k);
      }
    }
    const int last = static_cast<int>(remaining.size()) - 1;
    // At least one tile is missing here, so last >= 0 and the clamp is valid. With {3, 9, 20}
    // left, last is 2 and a draw of 7 becomes 2, taking tile 20.
    const int pick = std::clamp(random(0, last), 0, last);
    const int k = remaining[static_cast<std::size_t>(pick)];
    taken[static_cast<std::size_t>(k)] = true;
    order[static_cast<std::size_t>(count++)] = k;
  }
  return order;
}

bool GenerateRandomDominoesDeck(DominoSet& dominoes, DominoList& deck, const RandomRange& random) {
  if (!deck.empty() || !random ||
      std::any_of(dominoes.begin(), dominoes.end(),
                  [](const Domino& d) { return d.isAddedToDominoesDeck; })) {
    return false;
  }
  deck.reserve(kDominoCount);
  for (const int k : ShuffleOrder(random)) {
    Domino& tile = dominoes[static_cast<std::size_t>(k)];
    // Set before the copy, so the deck's tile carries the flag as well as the set's.
    tile.isAddedToDominoesDeck = true;
    deck.push_back(tile);
  }
  return true;
}

int DealSize(int seats) {
  switch (seats) {
    case 2:
    case 3:
      return 7;
    case 4:
      return 5;
    default:
      return 0;
  }
}

int StockAfterDeal(int seats) {
  const int dealSize = DealSize(seats);
  return dealSize == 0 ? 0 : kDominoCount - seats * dealSize;
}

int DistributeDominoes(DominoList& deck, DominoList& hand, int count) {
  const int moved = std::clamp(count, 0, static_cast<int>(deck.size()));
  const auto end = deck.begin() + moved;
  hand.insert(hand.end(), std::make_move_iterator(deck.begin()), std::make_move_iterator(end));
  deck.erase(deck.begin(), end);
  return moved;
}

bool DrawDomino(DominoList& deck, DominoList& hand) {
  return DistributeDominoes(deck, hand, 1) == 1;
}

bool DealHands(DominoList& deck, std::array<DominoList, 4>& hands, int seats) {
  const int dealSize = DealSize(seats);
  // Tested for the whole table first, so no seat gets a short hand: four seats need 5 * 4 = 20
  // tiles.
  if (dealSize == 0 || static_cast<int>(deck.size()) < dealSize * seats) {
    return false;
  }
  for (int seat = 0; seat < seats; ++seat) {
    DistributeDominoes(deck, hands[static_cast<std::size_t>(seat)], dealSize);
  }
  return true;
}

void SortHand(DominoList& hand) {
  // Tiles of the set have rightDots >= leftDots, so the higher half decides first: 6-0 sorts
  // before 5-5.
  std::stable_sort(hand.begin(), hand.end(), [](const Domino& a, const Domino& b) {
    if (a.rightDots != b.rightDots) {
      return a.rightDots > b.rightDots;
    }
    return a.leftDots > b.leftDots;
  });
}

int FindDomino(const DominoList& list, int dominoId) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == dominoId) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace quarzel::rules
