#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/rules/deck.h"
#include "engine/rules/domino.h"
#include "engine/rules/enums.h"

namespace quarzel::rules {

// Short and long side of a tile on the table, in world units.
inline constexpr int DominoWidth = 65;
inline constexpr int DominoHeight = 130;

// A point on the table relative to the centre reference point (x right, y up).
struct BoardPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const BoardPoint&, const BoardPoint&) = default;
};

// Where a tile placed on an arm goes and how it lies.
struct PlacementGeometry {
  Arm arm = Arm::Up;
  ConnectionAxis axis = ConnectionAxis::Vertical;
  // Relative to the centre reference point; the manager adds the centre and keeps the
  // marker's depth.
  BoardPoint position;
  // Degrees about the axis facing the viewer, positive counter-clockwise; 0 is upright with
  // rightDots at the bottom.
  double rotation = 0;
  // True when rightDots is the half that met the arm's open value.
  bool matchedRight = true;
  // The arm's open value after the placement.
  int openValue = 0;

  friend bool operator==(const PlacementGeometry&, const PlacementGeometry&) = default;
};

// The cross-shaped board: the centre double and four arms growing outwards from it.
// Fields are public and named as the match manager names them; change them through
// PlaceCenter, Place and Clear so the open values, axes and lists stay consistent.
class Board {
 public:
  // The centre double; a record without a name while there is none.
  Domino centerDomino;
  // Each arm from the centre outwards; the last element is the arm's end.
  DominoList upDominoes;
  DominoList downDominoes;
  DominoList rightDominoes;
  DominoList leftDominoes;
  // The open value of each arm: the pips a tile must show on one half to be placed there.
  int numberOnUp = 0;
  int numberOnDown = 0;
  int numberOnRight = 0;
  int numberOnLeft = 0;

  bool HasCenter() const { return !centerDomino.IsAbsent(); }

  // Opening move: the tile becomes the centre (no `connected` value); up, down and right
  // open on its rightDots, left on its leftDots.
  void PlaceCenter(Domino tile);

  const DominoList& ArmDominoes(Arm arm) const;
  int OpenValue(Arm arm) const;
  bool AllArmsEmpty() const;

  // The fit test. False while there is no centre tile.
  bool Fits(const Domino& tile, Arm arm) const;
  bool FitsAnyArm(const Domino& tile) const;
  bool AnyFits(const DominoList& hand) const;

  // Where `tile` would go on `arm`, with the board as it is; nullopt when it does not fit.
  std::optional<PlacementGeometry> PreviewPlacement(const Domino& tile, Arm arm) const;

  // FindUp/Down/Right/LeftTargetAndMoveDomino: appends the tile to the arm, sets its
  // `connected`, updates the arm's open value and returns where it goes. A tile that does not
  // fit (or any tile before the centre) changes nothing and gives nullopt.
  std::optional<PlacementGeometry> Place(Domino tile, Arm arm);

  // Target button (and position marker) of an arm while the person has a tile selected,
  // relative to the centre: up y = 90 + Q, down y = -90 - Q, right x = 120 + Q,
  // left x = -120 - Q, Q being the advance of every tile on the arm.
  BoardPoint TargetPosition(Arm arm) const;

  // Sum of the advances along the arm of its tiles: 65 for a tile lying across the arm's
  // direction of growth, 130 for one lying along it.
  int ArmLength(Arm arm) const;

  // The count of the open ends: for every arm with tiles, its open value (twice that when
  // its end is a crosswise double), plus both halves of the centre when exactly one arm has
  // tiles. 0 on a board without arm tiles.
  int CountOpenEnds() const;

  // The count as it would be with `tile` placed on `arm`; nullopt when it does not fit.
  std::optional<int> CountIfPlaced(const Domino& tile, Arm arm) const;

  // Empty arms, open values 0, no centre.
  void Clear();

 private:
  DominoList& MutableArm(Arm arm);
  int& MutableOpenValue(Arm arm);
};

// Advance of one tile along an arm: on the up and down arms 65 for "Horizontal" and 130 for
// "Vertical"; on the right and left arms 130 for "Horizontal" and 65 for "Vertical".
int ArmAdvance(Arm arm, ConnectionAxis axis);

// A tile lies across its arm: a "Horizontal" tile on up/down, a "Vertical" one on right/left.
bool IsCrosswise(Arm arm, ConnectionAxis axis);

// CheckDeadEnd: no tile of any hand fits any of the four open values (absent seats' hands
// are empty). The stock is not looked at.
bool IsBlocked(const Board& board, const std::array<DominoList, 4>& hands);

}  // namespace quarzel::rules
