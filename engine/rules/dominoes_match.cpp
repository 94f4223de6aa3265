/*
 * Runs a match as phase changes on one MatchState. StartGame deals, MoveFirstDominoe opens play
 * and GiveTurn moves the turn on; the person's and the computer's calls then lead to PlaceTile or
 * NoFittingTile, which can end the round. After that RoundReset clears the table and
 * StartGameOnRoundComplete deals again. turnSerial grows whenever a turn opens or closes, so a
 * serial remembered earlier no longer matches.
 */
#include "engine/rules/dominoes_match.h"

#include <cstddef>
#include <utility>

#include "engine/rules/flow_delays.h"

namespace quarzel::rules {

bool DominoesMatch::StartGame(int seats, int winningPoints, const RandomRange& random) {
  if (DealSize(seats) == 0 || winningPoints <= 0 || !random) {
    return false;
  }
  // Must come before the shuffle, which refuses a deck with tiles or a set with flags still
  // raised. With that done and the seat count checked above, the results of the shuffle and the
  // deal need no test.
  ResetGame();
  state.numberOfPlayers = seats;
  state.WinningPoints = winningPoints;
  GenerateRandomDominoesDeck(state.Dominoes, state.DominoesDeck, random);
  DealHands(state.DominoesDeck, state.hands, seats);
  state.phase = MatchPhase::Dealt;
  return true;
}

bool DominoesMatch::StartGameOnRoundComplete(const RandomRange& random) {
  if (!random) {
    return false;
  }
  // RoundReset moves the phase to BetweenRounds, so this path passes the next test too. If the
  // reset has already run, the call goes straight on to the deal.
  if (state.phase == MatchPhase::RoundOver) {
    RoundReset();
  }
  if (state.phase != MatchPhase::BetweenRounds) {
    return false;
  }
  GenerateRandomDominoesDeck(state.Dominoes, state.DominoesDeck, random);
  DealHands(state.DominoesDeck, state.hands, state.numberOfPlayers);
  // The reason outlives RoundReset, so it can still be read between rounds.
  state.roundEndReason.reset();
  state.phase = MatchPhase::Dealt;
  return true;
}

OpeningResult DominoesMatch::MoveFirstDominoe() {
  OpeningResult result;
  if (state.phase != MatchPhase::Dealt) {
    return result;
  }
  std::optional<OpeningDomino> opening = FindOpeningDomino(state.hands, state.numberOfPlayers);
  if (!opening) {
    result.kind = OpeningKind::NoDouble;
    state.phase = MatchPhase::RoundOver;
    state.roundEndReason = RoundEndReason::NoDouble;
    CloseTurn();
    return result;
  }
  DominoList& hand = state.Hand(opening->holder);
  hand.erase(hand.begin() + opening->handIndex);
  result.bonus = OpeningBonus(opening->tile);
  state.points[static_cast<std::size_t>(opening->holder)] += result.bonus;
  state.board.PlaceCenter(opening->tile);
  state.turn = opening->holder;
  state.phase = MatchPhase::Playing;
  result.kind = OpeningKind::Opened;
  // Moved last, because the holder and the tile are read from `opening` above. Its handIndex is
  // the position before the erase.
  result.opening = std::move(opening);
  CloseTurn();
  return result;
}

std::optional<Player> DominoesMatch::GiveTurn() {
  if (state.phase != MatchPhase::Playing) {
    return std::nullopt;
  }
  state.turn = NextSeat(state.turn, state.numberOfPlayers);
  // The selection, the button permission and the found move belong to the turn that just ended;
  // none may carry over to the next seat.
  state.movedForward = -1;
  state.personMayChoose = false;
  state.foundMove = ScoringMove{};
  ++state.turnSerial;
  return state.turn;
}

// Shared by the person and the computer once no move is available. Drawing and passing leave
// `turn` and the phase alone: after a draw the same seat can be checked again, and after a pass
// GiveTurn has to move on.
TurnResult DominoesMatch::NoFittingTile(Player seat) {
  TurnResult result;
  DominoList& hand = state.Hand(seat);
  switch (DecideWithoutFittingTile(
      static_cast<int>(state.DominoesDeck.size()), static_cast<int>(hand.size()),
      IsRoundStuck(state.board, state.hands, static_cast<int>(state.DominoesDeck.size()),
                   state.numberOfPlayers))) {
    case NoFitAction::Draw:
      DrawDomino(state.DominoesDeck, hand);
      result.step = TurnStep::Drew;
      // DrawDomino appends to the hand, so the last tile is the drawn one. This relies on Draw
      // being chosen only with tiles in the stock.
      result.drawn = hand.back();
      break;
    case NoFitAction::Pass:
      result.step = TurnStep::Passed;
      break;
    case NoFitAction::RoundBlocked:
      result.step = TurnStep::RoundBlocked;
      state.phase = MatchPhase::RoundOver;
      state.roundEndReason = RoundEndReason::Blocked;
      CloseTurn();
      break;
  }
  return result;
}

TurnResult DominoesMatch::CheckIfPlayer1NeedsDominoe() {
  if (state.phase != MatchPhase::Playing || state.turn != Player::Player1) {
    return {};
  }
  if (state.board.AnyFits(state.Hand(Player::Player1))) {
    state.personMayChoose = true;
    TurnResult result;
    result.step = TurnStep::ChooseTile;
    return result;
  }
  // Closes tile selection, so OnDominoButtonClick and PlaceTile refuse the person until a later
  // check finds a fitting tile.
  state.personMayChoose = false;
  state.movedForward = -1;
  return NoFittingTile(Player::Player1);
}

SelectionResult DominoesMatch::OnDominoButtonClick(int dominoNumber) {
  const DominoList& hand = state.Hand(Player::Player1);
  if (state.phase != MatchPhase::Playing || state.turn != Player::Player1 ||
      !state.personMayChoose || dominoNumber < 1 || dominoNumber > static_cast<int>(hand.size())) {
    return SelectionResult::Ignored;
  }
  // Compares positions, not tiles: pressing 3 and then 3 deselects, while pressing 3 and then 5
  // moves the selection to 5.
  if (dominoNumber == state.movedForward) {
    state.movedForward = -1;
    return SelectionResult::Deselected;
  }
  state.movedForward = dominoNumber;
  return SelectionResult::Selected;
}

PlacementResult DominoesMatch::ConnectDominoRequest(std::string_view side) {
  const std::optional<Arm> arm = FromName<Arm>(side);
  if (!arm || !state.personMayChoose || state.movedForward < 1) {
    return {};
  }
  // The selection is 1-based, with -1 for none, while PlaceTile counts from 0: selected tile 3 is
  // handIndex 2.
  return PlaceTile(Player::Player1, state.movedForward - 1, *arm);
}

PlacementResult DominoesMatch::PlaceTile(Player seat, int handIndex, Arm arm) {
  PlacementResult result;
  // The person places only while the tile buttons are shown.
  if (state.phase != MatchPhase::Playing || state.turn != seat ||
      (seat == Player::Player1 && !state.personMayChoose)) {
    return result;
  }
  DominoList& hand = state.Hand(seat);
  if (handIndex < 0 || handIndex >= static_cast<int>(hand.size())) {
    return result;
  }
  const auto position = hand.begin() + handIndex;
  // The board is asked before the hand changes, so a refused tile stays where it was. The erase
  // must follow, as it invalidates `position`.
  std::optional<PlacementGeometry> geometry = state.board.Place(*position, arm);
  if (!geometry) {
    return result;
  }
  hand.erase(position);
  result.placed = true;
  result.seat = seat;
  result.tile = state.board.ArmDominoes(arm).back();
  result.handIndex = handIndex;
  result.geometry = *geometry;
  result.count = state.board.CountOpenEnds();
  result.scored = IsScoringCount(result.count);
  result.pointsGained = PointsForCount(result.count);
  // A reference into the state, so seatTotal below already includes this gain.
  int& total = state.points[static_cast<std::size_t>(seat)];
  total += result.pointsGained;
  result.seatTotal = total;

  // ResetGameAfterTurn and the hidden tile buttons.
  state.movedForward = -1;
  state.personMayChoose = false;
  state.foundMove = ScoringMove{};
  CloseTurn();

  // Runs after the erase and the scoring, so it sees both an emptied hand and the new total. With
  // PlayOn the phase stays Playing and `turn` stays on this seat until GiveTurn.
  const PlacementEndCheck check =
      CheckPlacementEnd(state.hands, state.points, state.numberOfPlayers, state.WinningPoints);
  result.end = check.end;
  result.winner = check.winner;
  if (check.end == PlacementEnd::RoundOver) {
    state.phase = MatchPhase::RoundOver;
    state.roundEndReason = RoundEndReason::EmptyHand;
  } else if (check.end == PlacementEnd::MatchWon) {
    state.phase = MatchPhase::MatchOver;
    state.winner = check.winner;
  }
  return result;
}

TurnResult DominoesMatch::CPUDecisionOnTurn() {
  if (state.phase != MatchPhase::Playing || !state.turn || state.turn == Player::Player1) {
    return {};
  }
  const Player seat = *state.turn;
  // No ordinary move means the seat falls through to the draw, pass or blocked decision.
  if (const std::optional<ComputerMove> move =
          ChooseOrdinaryMove(state.Hand(seat), state.board, seat)) {
    TurnResult result;
    result.placement = PlaceTile(seat, move->handIndex, move->arm);
    result.step = result.placement.placed ? TurnStep::Placed : TurnStep::Ignored;
    return result;
  }
  return NoFittingTile(seat);
}

const ScoringMove& DominoesMatch::PlayerTurn() {
  // Cleared before the phase test, so an ignored call returns an empty move instead of an old one.
  // The returned reference points into the state, and GiveTurn or PlaceTile will overwrite it.
  state.pointMaps = PointMaps{};
  state.foundMove = ScoringMove{};
  if (state.phase == MatchPhase::Playing && state.turn) {
    const DominoList& hand = state.Hand(*state.turn);
    state.pointMaps = DisplayPointsCalculation(hand, state.board);
    state.foundMove = FindScoringMove(state.pointMaps, hand);
  }
  return state.foundMove;
}

TurnResult DominoesMatch::CPUDecisionOnTurnMaster() {
  if (state.phase != MatchPhase::Playing || !state.turn || state.turn == Player::Player1) {
    return {};
  }
  const Player seat = *state.turn;
  if (const std::optional<ComputerMove> move =
          ResolveScoringMove(state.foundMove, state.Hand(seat), state.board)) {
    TurnResult result;
    result.placement = PlaceTile(seat, move->handIndex, move->arm);
    result.step = result.placement.placed ? TurnStep::Placed : TurnStep::Ignored;
    return result;
  }
  return NoFittingTile(seat);
}

std::optional<Player> DominoesMatch::PersonTimedOut() {
  if (state.phase != MatchPhase::Playing || state.turn != Player::Player1) {
    return std::nullopt;
  }
  state.winner = TimeOutWinner(state.points, state.numberOfPlayers);
  // With MatchOver set, PlaceTile and the other turn calls refuse further play.
  state.phase = MatchPhase::MatchOver;
  state.movedForward = -1;
  state.personMayChoose = false;
  CloseTurn();
  return state.winner;
}

// The selection is stored as a position, which sorting can hand to another tile. The selected
// tile's id is therefore noted first and looked up afterwards: found at index 4, it becomes
// selection 5.
void DominoesMatch::ArangeDominoes() {
  DominoList& person = state.Hand(Player::Player1);
  int selectedId = kNoDominoId;
  if (state.movedForward >= 1 && state.movedForward <= static_cast<int>(person.size())) {
    selectedId = person[static_cast<std::size_t>(state.movedForward - 1)].id;
  }
  for (DominoList& hand : state.hands) {
    SortHand(hand);
  }
  if (selectedId != kNoDominoId) {
    state.movedForward = FindDomino(person, selectedId) + 1;
  }
}

// Empties everything that belongs to one round. Points, seat count, winning points, phase, winner
// and roundEndReason are left for the callers.
void DominoesMatch::ClearTable() {
  for (Domino& tile : state.Dominoes) {
    // A single flag left raised would make the next GenerateRandomDominoesDeck return false.
    tile.isAddedToDominoesDeck = false;
    tile.connected.reset();
  }
  state.DominoesDeck = DominoList{};
  for (DominoList& hand : state.hands) {
    hand = DominoList{};
  }
  state.board.Clear();
  state.turn.reset();
  state.movedForward = -1;
  state.personMayChoose = false;
  state.pointMaps = PointMaps{};
  state.foundMove = ScoringMove{};
}

void DominoesMatch::CloseTurn() {
  ++state.turnSerial;
}

bool DominoesMatch::RoundReset() {
  if (state.phase != MatchPhase::RoundOver) {
    return false;
  }
  ClearTable();
  CloseTurn();
  state.phase = MatchPhase::BetweenRounds;
  return true;
}

void DominoesMatch::ResetGame() {
  // Saved first, because the next line replaces the whole state, counter included.
  const std::uint64_t serial = state.turnSerial;
  state = MatchState{};
  // Keeps counting so a countdown armed before the reset can never match again.
  state.turnSerial = serial + 1;
}

double PassDelay(Player seat, int stockSize) {
  // Both conditions are needed: Player2 passing with an empty stock waits as long as the other
  // seats.
  return seat == Player::Player2 && stockSize > 0 ? FlowDelays::GiveTurnAfterPlayer2Pass
                                                  : FlowDelays::GiveTurnAfterPass;
}

}  // namespace quarzel::rules
