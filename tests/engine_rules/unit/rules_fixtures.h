#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <utility>

#include "engine/rules/board.h"
#include "engine/rules/deck.h"
#include "engine/rules/domino.h"

namespace quarzel::rules::testing {

// The set's tile with these halves, oriented as asked (rightDots, leftDots). Orienting a
// mixed tile the other way than the set does is how tests pick the matched half.
inline Domino D(int rightDots, int leftDots) {
  Domino tile = MakeDominoSet()[static_cast<std::size_t>(DominoIdOf(rightDots, leftDots))];
  tile.rightDots = rightDots;
  tile.leftDots = leftDots;
  return tile;
}

inline DominoList Hand(std::initializer_list<std::pair<int, int>> tiles) {
  DominoList hand;
  for (const auto& [r, l] : tiles) {
    hand.push_back(D(r, l));
  }
  return hand;
}

struct ArmTile {
  Arm arm;
  Domino tile;
};

// A board with `centre` opened and the tiles placed in order (each must fit).
inline Board BoardWith(const Domino& centre, std::initializer_list<ArmTile> placements = {}) {
  Board board;
  board.PlaceCenter(centre);
  for (const ArmTile& p : placements) {
    if (!board.Place(p.tile, p.arm)) {
      ADD_FAILURE() << "fixture tile " << p.tile.name << " does not fit " << ToName(p.arm);
    }
  }
  return board;
}

// A reproducible uniform source.
class SeededRandom {
 public:
  explicit SeededRandom(unsigned seed) : engine(seed) {}
  int operator()(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(engine);
  }
  RandomRange AsRange() {
    return [this](int low, int high) { return (*this)(low, high); };
  }

 private:
  std::mt19937 engine;
};

}  // namespace quarzel::rules::testing
