/*
 * Keeps the state of one online match as a chain of phases that each call checks before acting.
 * StartMatch opens stocking, AppendStock fills the stock tile by tile, Deal fills the hands and
 * MoveFirstDominoe opens play. After that TurnCheck, ApplyMove and GiveTurn take turns until a
 * round or the match ends. A call made in the wrong phase returns false or an empty result.
 */
#include "online/match/online_match_rules.h"

#include <algorithm>
#include <limits>

#include "engine/rules/turn_rules.h"

namespace quarzel::online {

using rules::Player;

namespace {

// The two seats that take turns and hold tile buttons.
std::array<rules::DominoList, 4> TurnSeatHands(const std::array<rules::DominoList, 4>& hands) {
  // The copies keep the order of the real hands, so an index found in them is valid in the state's
  // own hand.
  return {hands[0], hands[1], {}, {}};
}

}  // namespace

bool OnlineMatchRules::StartMatch(int seats, int winningPoints) {
  // Tested before ResetGame, so a refused start leaves a running match as it was.
  if (rules::DealSize(seats) == 0 || winningPoints <= 0)
    return false;
  ResetGame();
  state.numberOfPlayers = seats;
  state.WinningPoints = winningPoints;
  state.phase = OnlinePhase::Stocking;
  return true;
}

bool OnlineMatchRules::AppendStock(int k) {
  // The first tile sent after a round has ended clears the table itself, and this happens even if
  // that tile is then refused.
  if (state.phase == OnlinePhase::RoundOver)
    RoundReset();
  if (state.phase != OnlinePhase::Stocking || k < 0 || k >= rules::kDominoCount)
    return false;
  rules::Domino& tile = state.Dominoes[static_cast<std::size_t>(k)];
  // Refusing a tile already in the stock keeps the stock free of duplicates; Deal relies on this
  // when it tests only the count.
  if (tile.isAddedToDominoesDeck)
    return false;
  tile.isAddedToDominoesDeck = true;
  state.DominoesDeck.push_back(tile);
  return true;
}

bool OnlineMatchRules::Deal() {
  if (state.phase != OnlinePhase::Stocking ||
      static_cast<int>(state.DominoesDeck.size()) != rules::kDominoCount)
    return false;
  if (!rules::DealHands(state.DominoesDeck, state.hands, state.numberOfPlayers))
    return false;
  // Until this point the reason the last round ended can still be read, even while the new stock
  // comes in.
  state.roundEndReason.reset();
  state.phase = OnlinePhase::Dealt;
  return true;
}

// The hands and the board stay as they were, so the final position can still be shown; RoundReset
// clears them later.
void OnlineMatchRules::EndRound(rules::RoundEndReason reason) {
  state.phase = OnlinePhase::RoundOver;
  state.roundEndReason = reason;
  state.awaitingPlacement = false;
  CloseTurn();
}

rules::OpeningResult OnlineMatchRules::MoveFirstDominoe() {
  rules::OpeningResult result;
  if (state.phase != OnlinePhase::Dealt)
    return result;
  auto opening = rules::FindOpeningDomino(TurnSeatHands(state.hands), 2);
  if (!opening) {
    result.kind = rules::OpeningKind::NoDouble;
    EndRound(rules::RoundEndReason::NoDouble);
    return result;
  }
  rules::DominoList& hand = state.Hand(opening->holder);
  hand.erase(hand.begin() + opening->handIndex);
  result.bonus = rules::OpeningBonus(opening->tile);
  state.points[static_cast<std::size_t>(opening->holder)] += result.bonus;
  state.board.PlaceCenter(opening->tile);
  state.turn = opening->holder;
  state.phase = OnlinePhase::Playing;
  result.kind = rules::OpeningKind::Opened;
  // Moved last, because the lines above still read the holder and the tile from it.
  result.opening = std::move(opening);
  CloseTurn();
  return result;
}

std::optional<Player> OnlineMatchRules::GiveTurn() {
  if (state.phase != OnlinePhase::Playing)
    return std::nullopt;
  // The opening seat has already placed its tile, so the first call after the opening passes to
  // the other seat. With any other number of seats the turn stays where it is.
  if (state.numberOfPlayers == 2 && state.turn) {
    state.turn = *state.turn == Player::Player1 ? Player::Player2 : Player::Player1;
  }
  state.awaitingPlacement = false;
  CloseTurn();
  return state.turn;
}

// Draws at most one tile per call. After Drew the same seat still has the turn and needs another
// check to learn whether the new tile fits.
rules::TurnResult OnlineMatchRules::TurnCheck() {
  rules::TurnResult result;
  if (state.phase != OnlinePhase::Playing || !state.turn ||
      (state.turn != Player::Player1 && state.turn != Player::Player2))
    return result;
  const Player seat = *state.turn;
  rules::DominoList& hand = state.Hand(seat);
  if (state.board.AnyFits(hand)) {
    // Opens the gate that MoveFits and ApplyMove test, so a move sent before this check is
    // refused.
    state.awaitingPlacement = true;
    result.step = rules::TurnStep::ChooseTile;
    return result;
  }
  state.awaitingPlacement = false;
  const int stock = static_cast<int>(state.DominoesDeck.size());
  // Two full hands with nothing fitting would pass to each other for ever while tiles
  // are left in the stock; that board counts as blocked too.
  const bool stuck = rules::IsRoundStuck(state.board, TurnSeatHands(state.hands), stock, 2);
  switch (rules::DecideWithoutFittingTile(stock, static_cast<int>(hand.size()), stuck)) {
    case rules::NoFitAction::Draw:
      rules::DrawDomino(state.DominoesDeck, hand);
      result.step = rules::TurnStep::Drew;
      result.drawn = hand.back();
      break;
    case rules::NoFitAction::Pass:
      result.step = rules::TurnStep::Passed;
      break;
    case rules::NoFitAction::RoundBlocked:
      result.step = rules::TurnStep::RoundBlocked;
      EndRound(rules::RoundEndReason::Blocked);
      break;
  }
  return result;
}

// Makes the same tests as ApplyMove without changing anything. Tile numbers start at 1, so 1 means
// hand[0] and a hand of 7 accepts 1 to 7.
bool OnlineMatchRules::MoveFits(Player seat, std::string_view side, int dominoNumber) const {
  const std::optional<rules::Arm> arm = rules::FromName<rules::Arm>(side);
  if (!arm || state.phase != OnlinePhase::Playing || state.turn != seat || !state.awaitingPlacement)
    return false;
  const rules::DominoList& hand = state.Hand(seat);
  if (dominoNumber < 1 || dominoNumber > static_cast<int>(hand.size()))
    return false;
  return state.board.Fits(hand[static_cast<std::size_t>(dominoNumber - 1)], *arm);
}

rules::PlacementResult OnlineMatchRules::ApplyMove(Player seat, std::string_view side,
                                                   int dominoNumber) {
  rules::PlacementResult result;
  const std::optional<rules::Arm> arm = rules::FromName<rules::Arm>(side);
  if (!arm || state.phase != OnlinePhase::Playing || state.turn != seat || !state.awaitingPlacement)
    return result;
  rules::DominoList& hand = state.Hand(seat);
  if (dominoNumber < 1 || dominoNumber > static_cast<int>(hand.size()))
    return result;
  const auto position = hand.begin() + (dominoNumber - 1);
  // Placed before it is erased from the hand, so a tile that does not fit stays with its seat and
  // the turn remains open.
  std::optional<rules::PlacementGeometry> geometry = state.board.Place(*position, *arm);
  if (!geometry)
    return result;
  hand.erase(position);
  result.placed = true;
  result.seat = seat;
  result.tile = state.board.ArmDominoes(*arm).back();
  result.handIndex = dominoNumber - 1;
  result.geometry = *geometry;
  result.count = state.board.CountOpenEnds();
  result.scored = rules::IsScoringCount(result.count);
  result.pointsGained = rules::PointsForCount(result.count);
  int& total = state.points[static_cast<std::size_t>(seat)];
  total += result.pointsGained;
  result.seatTotal = total;
  state.awaitingPlacement = false;
  CloseTurn();

  // Only the two turn seats' hands end a round; with more seats no hand is tested.
  const bool emptied = state.numberOfPlayers == 2 &&
                       (state.Hand(Player::Player1).empty() || state.Hand(Player::Player2).empty());
  // Tested before the winning points: a last tile that also reaches them ends the round, not the
  // match. The points outlast RoundReset and are compared again after a later placement.
  if (emptied) {
    result.end = rules::PlacementEnd::RoundOver;
    EndRound(rules::RoundEndReason::EmptyHand);
    return result;
  }
  // Both seats are tested, not just the mover, since an opening bonus or an earlier round may
  // already have brought the other one to the target. Player1 is tested first and wins if both are
  // there.
  for (Player candidate : {Player::Player1, Player::Player2}) {
    if (state.Points(candidate) >= state.WinningPoints) {
      result.end = rules::PlacementEnd::MatchWon;
      result.winner = candidate;
      state.winner = candidate;
      state.phase = OnlinePhase::MatchOver;
      return result;
    }
  }
  result.end = rules::PlacementEnd::PlayOn;
  return result;
}

const std::array<rules::Arm, 4>& AutoMoveArmOrder(Player seat) {
  static constexpr std::array<rules::Arm, 4> kSeat1 = {rules::Arm::Right, rules::Arm::Up,
                                                       rules::Arm::Left, rules::Arm::Down};
  static constexpr std::array<rules::Arm, 4> kSeat2 = {rules::Arm::Down, rules::Arm::Left,
                                                       rules::Arm::Up, rules::Arm::Right};
  return seat == Player::Player1 ? kSeat1 : kSeat2;
}

int SaturatedCoins(std::int64_t coins) {
  return static_cast<int>(std::clamp<std::int64_t>(coins, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
}

int WinnerPrize(std::int64_t entryFee) {
  // Doubled in 64 bits and only then clamped: a fee of 1500000000 gives 3000000000, which becomes
  // 2147483647.
  return SaturatedCoins(2 * entryFee);
}

std::optional<OnlineMatchRules::AutoMove> OnlineMatchRules::ChooseAutoMove() const {
  if (state.phase != OnlinePhase::Playing || !state.turn)
    return std::nullopt;
  const rules::DominoList& hand = state.Hand(*state.turn);
  // The arm order outranks the hand order. If Player1's first tile fits only Left and the third
  // fits Right, the result is Right with tile 3.
  for (rules::Arm arm : AutoMoveArmOrder(*state.turn)) {
    for (std::size_t k = 0; k < hand.size(); ++k) {
      if (state.board.Fits(hand[k], arm))
        return AutoMove{arm, static_cast<int>(k) + 1};
    }
  }
  return std::nullopt;
}

// Leaves the points, the winning target and the phase alone; the caller sets the next phase.
void OnlineMatchRules::ClearTable() {
  for (rules::Domino& tile : state.Dominoes) {
    tile.isAddedToDominoesDeck = false;
    tile.connected.reset();
  }
  state.DominoesDeck = rules::DominoList{};
  for (rules::DominoList& hand : state.hands)
    hand = rules::DominoList{};
  state.board.Clear();
  state.turn.reset();
  state.awaitingPlacement = false;
}

bool OnlineMatchRules::RoundReset() {
  if (state.phase != OnlinePhase::RoundOver)
    return false;
  ClearTable();
  CloseTurn();
  state.phase = OnlinePhase::Stocking;
  return true;
}

void OnlineMatchRules::ArangeDominoes() {
  for (rules::DominoList& hand : state.hands)
    rules::SortHand(hand);
}

void OnlineMatchRules::ResetGame() {
  // The serial carries on across matches; starting again from its default would let a number noted
  // in the last match equal one in the new match.
  const std::uint64_t serial = state.turnSerial;
  state = OnlineMatchState{};
  state.turnSerial = serial + 1;
}

}  // namespace quarzel::online
