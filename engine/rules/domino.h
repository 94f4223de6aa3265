#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/rules/enums.h"

namespace quarzel::rules {

inline constexpr int kDominoCount = 28;
inline constexpr int kNoDominoId = -1;
inline constexpr int kMaxDots = 6;

// One tile as pure data. Lists of a match (stock, hands, arms) hold these by value and move
// them between lists; `id` is the tile's index in the set `Dominoes`, which is what the
// match manager uses to find the tile's visual and what the online shuffle sends.
struct Domino {
  // Non-empty for every tile of the set; empty in the record that stands for a missing
  // centre tile.
  std::string name;
  bool isAddedToDominoesDeck = false;
  // Lower half when the tile stands upright with rotation 0.
  int rightDots = 0;
  // Upper half when upright.
  int leftDots = 0;
  // Axis on the board; nullopt while the tile is not on an arm.
  std::optional<ConnectionAxis> connected;
  int id = kNoDominoId;

  bool IsDouble() const { return rightDots == leftDots; }
  bool IsAbsent() const { return name.empty(); }
  // The fit test: one half shows the open value.
  bool Fits(int openValue) const { return rightDots == openValue || leftDots == openValue; }
  int Pips() const { return rightDots + leftDots; }

  friend bool operator==(const Domino&, const Domino&) = default;
};

using DominoSet = std::array<Domino, kDominoCount>;

// The double-six set in its fixed order: for high = 0..6, for low = 0..high, the tile
// rightDots = high, leftDots = low, named "high-low" ("0-0", "1-0", "1-1", "2-0", ...).
// This order also indexes the tile face images.
DominoSet MakeDominoSet();

// Index of the tile with these halves (either way round) in MakeDominoSet's order, or
// kNoDominoId when a value is outside 0..6.
int DominoIdOf(int dotsA, int dotsB);

// The record without a name that stands for a missing centre tile.
Domino MakeAbsentDomino();

}  // namespace quarzel::rules
