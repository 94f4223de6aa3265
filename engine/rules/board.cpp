/*
 * Holds the playing position of a cross of tiles and answers where a tile may go, how it lies
 * there and what the open ends count to. PlaceCenter comes first, because Fits refuses every tile
 * until there is a centre. Place takes its geometry from PreviewPlacement, then appends the tile
 * and updates the arm's open value. Later lengths, targets and counts are all worked out afresh
 * from those lists and values. CountIfPlaced repeats the counting rule for a move not yet made, so
 * the two must change together.
 */
#include "engine/rules/board.h"

#include <algorithm>

namespace quarzel::rules {
namespace {

constexpr double kHalfWidth = DominoWidth / 2.0;
constexpr double kHalfHeight = DominoHeight / 2.0;
constexpr double kUpDownTargetGap = 90;
constexpr double kRightLeftTargetGap = 120;

bool IsVerticalArm(Arm arm) {
  return arm == Arm::Up || arm == Arm::Down;
}

// +1 for arms growing towards positive coordinates (up, right), -1 otherwise.
double Direction(Arm arm) {
  return arm == Arm::Up || arm == Arm::Right ? 1.0 : -1.0;
}

// Rotation of a mixed tile: the matched half faces the centre.
double MixedRotation(Arm arm, bool matchedRight) {
  // Example: on the right arm with rightDots matched, -90 turns the upright tile clockwise, which
  // swings its bottom half, rightDots, to the left, towards the centre.
  switch (arm) {
    case Arm::Up:
      return matchedRight ? 0 : 180;
    case Arm::Down:
      return matchedRight ? 180 : 0;
    case Arm::Right:
      return matchedRight ? -90 : 90;
    case Arm::Left:
      return matchedRight ? 90 : -90;
  }
  return 0;
}

}  // namespace

int ArmAdvance(Arm arm, ConnectionAxis axis) {
  const bool horizontal = axis == ConnectionAxis::Horizontal;
  if (IsVerticalArm(arm)) {
    return horizontal ? DominoWidth : DominoHeight;
  }
  return horizontal ? DominoHeight : DominoWidth;
}

bool IsCrosswise(Arm arm, ConnectionAxis axis) {
  return IsVerticalArm(arm) ? axis == ConnectionAxis::Horizontal : axis == ConnectionAxis::Vertical;
}

void Board::PlaceCenter(Domino tile) {
  tile.connected.reset();
  // The open values are read before the tile is moved into centerDomino at the end.
  numberOnUp = tile.rightDots;
  numberOnDown = tile.rightDots;
  numberOnRight = tile.rightDots;
  numberOnLeft = tile.leftDots;
  centerDomino = std::move(tile);
}

// The const readers share the mutable lookups, so the arm-to-field mapping lives once.
const DominoList& Board::ArmDominoes(Arm arm) const {
  // Dropping const is harmless here: MutableArm only picks a list, and the caller gets it back as
  // const.
  return const_cast<Board*>(this)->MutableArm(arm);
}

DominoList& Board::MutableArm(Arm arm) {
  switch (arm) {
    case Arm::Up:
      return upDominoes;
    case Arm::Down:
      return downDominoes;
    case Arm::Right:
      return rightDominoes;
    case Arm::Left:
      break;
  }
  return leftDominoes;
}

int Board::OpenValue(Arm arm) const {
  return const_cast<Board*>(this)->MutableOpenValue(arm);
}

int& Board::MutableOpenValue(Arm arm) {
  switch (arm) {
    case Arm::Up:
      return numberOnUp;
    case Arm::Down:
      return numberOnDown;
    case Arm::Right:
      return numberOnRight;
    case Arm::Left:
      break;
  }
  return numberOnLeft;
}

bool Board::AllArmsEmpty() const {
  return upDominoes.empty() && downDominoes.empty() && rightDominoes.empty() &&
         leftDominoes.empty();
}

bool Board::Fits(const Domino& tile, Arm arm) const {
  return HasCenter() && tile.Fits(OpenValue(arm));
}

bool Board::FitsAnyArm(const Domino& tile) const {
  return std::any_of(std::begin(kAllArms), std::end(kAllArms),
                     [&](Arm arm) { return Fits(tile, arm); });
}

bool Board::AnyFits(const DominoList& hand) const {
  return std::any_of(hand.begin(), hand.end(), [&](const Domino& d) { return FitsAnyArm(d); });
}

int Board::ArmLength(Arm arm) const {
  int length = 0;
  for (const Domino& tile : ArmDominoes(arm)) {
    // A tile with no recorded axis counts as lying along its arm, 130. Example: one mixed tile and
    // one double on the up arm give 130 + 65 = 195.
    length +=
        ArmAdvance(arm, tile.connected.value_or(IsVerticalArm(arm) ? ConnectionAxis::Vertical
                                                                   : ConnectionAxis::Horizontal));
  }
  return length;
}

std::optional<PlacementGeometry> Board::PreviewPlacement(const Domino& tile, Arm arm) const {
  if (!Fits(tile, arm)) {
    return std::nullopt;
  }
  PlacementGeometry geometry;
  geometry.arm = arm;
  const int open = OpenValue(arm);
  // A double matches on both halves, so it takes the rightDots branch and leaves the open value
  // unchanged.
  geometry.matchedRight = tile.rightDots == open;
  geometry.openValue = geometry.matchedRight ? tile.leftDots : tile.rightDots;

  // Distance from the centre to the new tile's middle along the arm: the centre double's
  // half extent along the arm, the tiles already there, then the new tile's half extent.
  const double centreHalf = IsVerticalArm(arm) ? kHalfWidth : kHalfHeight;
  // Example: a mixed tile on an up arm already holding one mixed tile lands at 32.5 + 130 + 65 =
  // 227.5. A double on an empty right arm lands at 65 + 0 + 32.5 = 97.5.
  double along = centreHalf + ArmLength(arm);
  if (tile.IsDouble()) {
    geometry.axis = IsVerticalArm(arm) ? ConnectionAxis::Horizontal : ConnectionAxis::Vertical;
    geometry.rotation = IsVerticalArm(arm) ? 90 : 0;
    along += kHalfWidth;
  } else {
    geometry.axis = IsVerticalArm(arm) ? ConnectionAxis::Vertical : ConnectionAxis::Horizontal;
    geometry.rotation = MixedRotation(arm, geometry.matchedRight);
    along += kHalfHeight;
  }
  if (IsVerticalArm(arm)) {
    geometry.position = BoardPoint{0, Direction(arm) * along};
  } else {
    geometry.position = BoardPoint{Direction(arm) * along, 0};
  }
  return geometry;
}

std::optional<PlacementGeometry> Board::Place(Domino tile, Arm arm) {
  // The geometry must be taken before the append, since ArmLength would otherwise count the new
  // tile as already lying there.
  const std::optional<PlacementGeometry> geometry = PreviewPlacement(tile, arm);
  if (!geometry) {
    return std::nullopt;
  }
  // Stored with the tile because ArmLength and CountOpenEnds read it later to tell 65 from 130 and
  // crosswise from lengthwise.
  tile.connected = geometry->axis;
  MutableArm(arm).push_back(std::move(tile));
  MutableOpenValue(arm) = geometry->openValue;
  return geometry;
}

BoardPoint Board::TargetPosition(Arm arm) const {
  const double gap = IsVerticalArm(arm) ? kUpDownTargetGap : kRightLeftTargetGap;
  // Example: with one mixed tile on the left arm the target is at x = -(120 + 130) = -250.
  const double along = Direction(arm) * (gap + ArmLength(arm));
  return IsVerticalArm(arm) ? BoardPoint{0, along} : BoardPoint{along, 0};
}

int Board::CountOpenEnds() const {
  int count = 0;
  int armsWithTiles = 0;
  for (const Arm arm : kAllArms) {
    const DominoList& tiles = ArmDominoes(arm);
    if (tiles.empty()) {
      continue;
    }
    ++armsWithTiles;
    const Domino& end = tiles.back();
    // The recorded axis decides; being a double matters only for an end tile without one.
    const bool crosswise = end.connected ? IsCrosswise(arm, *end.connected) : end.IsDouble();
    count += crosswise ? 2 * OpenValue(arm) : OpenValue(arm);
  }
  // Example: centre 5-5 and a single arm open on 3 count 3 + 10 = 13. Once a second arm opens on
  // 4, the centre drops out and the count is 3 + 4 = 7.
  if (armsWithTiles == 1) {
    count += centerDomino.Pips();
  }
  return count;
}

std::optional<int> Board::CountIfPlaced(const Domino& tile, Arm arm) const {
  const std::optional<PlacementGeometry> geometry = PreviewPlacement(tile, arm);
  if (!geometry) {
    return std::nullopt;
  }
  // Same rule as CountOpenEnds on the board after the placement, without copying it.
  int count = 0;
  int armsWithTiles = 0;
  for (const Arm other : kAllArms) {
    // The arm being tried counts as having tiles even if it is empty now, and its present end is
    // ignored because the new tile would cover it.
    if (other == arm) {
      ++armsWithTiles;
      // IsDouble is enough here, as PreviewPlacement lays doubles, and no other tiles, crosswise.
      count += tile.IsDouble() ? 2 * geometry->openValue : geometry->openValue;
      continue;
    }
    const DominoList& tiles = ArmDominoes(other);
    if (tiles.empty()) {
      continue;
    }
    ++armsWithTiles;
    const Domino& end = tiles.back();
    const bool crosswise = end.connected ? IsCrosswise(other, *end.connected) : end.IsDouble();
    count += crosswise ? 2 * OpenValue(other) : OpenValue(other);
  }
  if (armsWithTiles == 1) {
    count += centerDomino.Pips();
  }
  return count;
}

void Board::Clear() {
  *this = Board{};
}

bool IsBlocked(const Board& board, const std::array<DominoList, 4>& hands) {
  // Also true when all hands are empty or no centre is down, so the answer means a dead end only
  // during play.
  return std::none_of(hands.begin(), hands.end(),
                      [&](const DominoList& hand) { return board.AnyFits(hand); });
}

}  // namespace quarzel::rules
