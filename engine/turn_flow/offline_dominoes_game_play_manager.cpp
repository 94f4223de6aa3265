/*
 * Runs an offline match on the table: each step asks the rules object `match` to change its state,
 * shows the result through `presenter` and queues the next step as a named delayed call. Attach
 * has to come before StartGame, which does nothing without a presenter and a host. Person and
 * computer placements meet in ApplyPlacement, which hands the turn over, closes the round or
 * closes the match, and a closed round loops back through RoundReset and StartGameOnRoundComplete.
 * Master mode adds a second path: Update steps `countdown`, whose expiry either makes a computer's
 * found move or ends the match on the person's time.
 */
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"

#include <algorithm>

#include "engine/board/domino_positions_manager.h"
#include "engine/game_manager.h"
#include "engine/presentation/dynamic_image.h"
#include "engine/presentation/player_icon.h"
#include "engine/rules/computer_names.h"
#include "engine/rules/flow_delays.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/text.h"

namespace quarzel {

using rules::FlowDelays;
using rules::Player;

namespace {
// Display time of the turn, draw and pass notices; the round and match end texts last for a flow
// delay instead.
constexpr double kNoticeSeconds = 1.4;
}  // namespace

OfflineDominoesGamePlayManager* OfflineDominoesGamePlayManager::Instance() {
  return SingleInstance<OfflineDominoesGamePlayManager>::Get();
}

void OfflineDominoesGamePlayManager::Awake() {
  SingleInstance<OfflineDominoesGamePlayManager>::Claim(*this);
}

// The countdown is running from construction with 10 s on it, so activation raises it to 100000 to
// keep it far from zero until a turn sets its own time.
void OfflineDominoesGamePlayManager::OnEnable() {
  countdown.OnManagerActivated();
}

// `positionsManager` and `matchHost` are kept as plain pointers, so both must stay alive while
// this manager uses them. The presenter takes over `refs` by move.
void OfflineDominoesGamePlayManager::Attach(TableRefs refs,
                                            DominoPositionsManager* positionsManager,
                                            OfflineMatchHost* matchHost) {
  positions = positionsManager;
  host = matchHost;
  // The board is handed over as a callback and not as a copy, so the presenter reads the position
  // as it stands at each call, also after a new deal.
  presenter = std::make_unique<TablePresenter>(
      *this, std::move(refs), TablePresenter::DepthTable::Offline,
      [this]() -> const rules::Board& { return match.State().board; });
}

// Turns an inclusive upper bound into an exclusive one: a request for 0 to 27 reaches the engine
// as Range(0, 28). Dropping the + 1 would leave out the highest value.
rules::RandomRange OfflineDominoesGamePlayManager::Random() {
  Engine* engine = &GetEngine();
  return [engine](int low, int high) { return engine->Random().Range(low, high + 1); };
}

float OfflineDominoesGamePlayManager::PlayerTimeOut() const {
  return host != nullptr ? host->PlayerTimeOut() : 0;
}

// Update asks this every frame, so it must answer before a host is attached; the answer is then
// false and the countdown stays idle.
bool OfflineDominoesGamePlayManager::Master() const {
  return host != nullptr && host->IsMasterModePlaying();
}

// Keeps a single hand-over pending by cancelling an earlier one by its name. Two queued calls
// would advance the turn twice: with three seats, play would go from Player1 past Player2 to
// Player3.
void OfflineDominoesGamePlayManager::HandOver(double delay) {
  CancelInvoke("GiveTurn");
  Invoke("GiveTurn", delay, [this] { GiveTurn(); });
}

bool OfflineDominoesGamePlayManager::TileButtonsShown() const {
  return presenter && presenter->TileButtonsShown();
}

void OfflineDominoesGamePlayManager::SetTileButtonsShown(bool shown) {
  if (!presenter)
    return;
  presenter->SetTileButtonsShown(shown, match.State().Hand(Player::Player1).size());
  // Hiding the buttons also lifts the dimming that DimUnfittingTiles applied, otherwise tiles
  // would stay dimmed through the other seats' turns.
  if (!shown)
    presenter->DimTiles(match.State().Hand(Player::Player1), match.State().board, false);
}

void OfflineDominoesGamePlayManager::SetTableShown(bool shown) {
  if (presenter)
    presenter->SetTableShown(shown);
}

void OfflineDominoesGamePlayManager::ShowStock() {
  presenter->ShowStockCount(static_cast<int>(match.State().DominoesDeck.size()));
}

void OfflineDominoesGamePlayManager::RefreshScore(Player seat) {
  presenter->ShowScore(rules::SeatIndex(seat), match.State().Points(seat));
}

void OfflineDominoesGamePlayManager::RefreshAllScores() {
  for (Player seat : rules::kAllPlayers)
    RefreshScore(seat);
}

// ---- Match start and deal -------------------------------------------------------------

void OfflineDominoesGamePlayManager::StartGame() {
  // The table is shown and the opening move queued only after the rules accept the match; each
  // early return on the way queues nothing.
  if (!presenter || host == nullptr)
    return;
  SetCamera();
  timerImagColor();
  presenter->CameraHome();
  const GameManager* game = GameManager::Instance();
  std::optional<rules::NumberOfPlayers> count;
  // The menu choice is stored as text and must match an enum name exactly: "ThreePlayersGame"
  // gives 3 seats, while any other spelling gives nullopt and no match starts.
  if (game != nullptr && game->NumberOfPlayers)
    count = rules::FromName<rules::NumberOfPlayers>(*game->NumberOfPlayers);
  if (!count)
    return;  // the menus always choose a seat count first
  const int seats = rules::SeatCount(*count);
  SetDominoesTexture();
  SetupPlayerNamesPicture();
  if (!match.StartGame(seats, host->WinningPoints(), Random()))
    return;
  SetTableShown(true);
  ShowSeats(seats);
  RefreshAllScores();
  DealVisuals();
  if (auto icon = presenter->Refs().seats[0].icon.lock())
    icon->SetupEmojiButton();
  Invoke("MoveFirstDominoe", FlowDelays::MoveFirstDominoeAfterDeal, [this] { MoveFirstDominoe(); });
}

// Switches all four seats on or off, so a smaller match also hides what a larger one left visible:
// with 2 seats, indexes 0 and 1 are shown, 2 and 3 hidden.
void OfflineDominoesGamePlayManager::ShowSeats(int seats) {
  for (int s = 0; s < 4; ++s) {
    const SeatView& seat = presenter->Refs().seats[static_cast<std::size_t>(s)];
    const bool shown = s < seats;
    if (auto panel = seat.panel.lock())
      panel->SetActive(shown);
    if (auto icon = seat.icon.lock())
      icon->Object().SetActive(shown);
  }
}

// Seats away from the table have empty hands, so looping over all four needs no seat count. The
// face side is set on every deal because a tile may have been in another seat's hand the round
// before; only the person's tiles are turned up.
void OfflineDominoesGamePlayManager::DealVisuals() {
  for (Player seat : rules::kAllPlayers) {
    const int s = rules::SeatIndex(seat);
    const auto& hand = match.State().Hand(seat);
    for (std::size_t k = 0; k < hand.size(); ++k) {
      presenter->MoveToHandSlot(hand[k], s, static_cast<int>(k), presenter->dominoAnimationSpeed);
      if (GameObject* tile = presenter->TileObject(hand[k]))
        TablePresenter::SetFaceUp(*tile, seat == Player::Player1);
    }
  }
  ShowStock();
}

void OfflineDominoesGamePlayManager::StartGameOnRoundComplete() {
  // The rules refuse this unless a round has ended, and then nothing is queued, so a stray call
  // cannot start a second opening in a running round.
  if (!match.StartGameOnRoundComplete(Random()))
    return;
  DealVisuals();
  Invoke("MoveFirstDominoe", FlowDelays::MoveFirstDominoeAfterDeal, [this] { MoveFirstDominoe(); });
  Invoke("ArangeDominoes", FlowDelays::ArangeDominoesAfterNextRoundDeal,
         [this] { ArangeDominoes(); });
}

// ---- Turns ------------------------------------------------------------------------------

void OfflineDominoesGamePlayManager::MoveFirstDominoe() {
  const rules::OpeningResult result = match.MoveFirstDominoe();
  // A deal without an opening double takes the same route as a finished round, which clears the
  // table and deals again.
  if (result.kind == rules::OpeningKind::NoDouble) {
    RoundCompleted();
    return;
  }
  if (result.kind != rules::OpeningKind::Opened || !result.opening)
    return;
  // The centre tile is a double, so rotation 90 lays it on its side at the origin.
  presenter->MoveToBoard(result.opening->tile, rules::BoardPoint{0, 0}, 90);
  if (result.bonus > 0) {
    RefreshScore(result.opening->holder);
    host->PlayPointsSound();
  }
  HandOver(FlowDelays::GiveTurnAfterOpening);
  Invoke("ArangeDominoes", FlowDelays::ArangeDominoesAfterOpening, [this] { ArangeDominoes(); });
}

// Opens the next seat's turn. A computer seat leaves by an early return, so only the person's turn
// reaches the vibration at the end.
void OfflineDominoesGamePlayManager::GiveTurn() {
  const std::optional<Player> seat = match.GiveTurn();
  if (!seat)
    return;
  DisplayTurnImage();
  const bool person = *seat == Player::Player1;
  if (Master()) {
    // The search also runs on the person's turn, but here only a computer seat acts on what it
    // found.
    const rules::ScoringMove& found = match.PlayerTurn();
    if (!person) {
      // Drops whatever the previous turn armed before a computer's move may be armed below.
      countdown.Stop();
      SetTileButtonsShown(false);
      countdown.isPlayer = false;
      if (!found.Found()) {
        Invoke("CPUDecisionOnTurn", FlowDelays::CPUDecisionOnTurnAfterHandOver,
               [this] { CPUDecisionOnTurn(); });
      } else {
        // No delayed call is queued for a found move; Update makes it when this countdown runs
        // out. Queuing CPUDecisionOnTurn as well would give the seat two decisions in one turn.
        countdown.ArmForComputerMove(match);
      }
      return;
    }
    // The check comes before the arming because a draw inside it stops the countdown. In this
    // order a first draw still leaves the person's time running, while a draw in a later repeat of
    // the check stops it for good.
    CheckIfPlayer1NeedsDominoe();
    countdown.ArmForPerson(PlayerTimeOut(), match);
  } else {
    if (!person) {
      SetTileButtonsShown(false);
      Invoke("CPUDecisionOnTurn", FlowDelays::CPUDecisionOnTurnAfterHandOver,
             [this] { CPUDecisionOnTurn(); });
      return;
    }
    CheckIfPlayer1NeedsDominoe();
  }
  if (host->Vibration() == "On")
    host->Vibrate();
}

// One call draws at most one tile, and a draw queues the same check again until the rules answer
// with something else. A person who needs two draws to get a fitting tile comes through here three
// times: draw, draw, choose.
void OfflineDominoesGamePlayManager::CheckIfPlayer1NeedsDominoe() {
  const rules::TurnResult result = match.CheckIfPlayer1NeedsDominoe();
  switch (result.step) {
    case rules::TurnStep::ChooseTile:
      SetTileButtonsShown(true);
      presenter->ShowNotice("Your turn", kNoticeSeconds);
      DimUnfittingTiles();
      break;
    case rules::TurnStep::Drew:
      presenter->ShowNotice("You draw", kNoticeSeconds);
      countdown.Stop();
      TurnOfAnimations(0);
      if (result.drawn)
        ShowDrawnTile(Player::Player1, *result.drawn);
      Invoke("ArangeDominoes", FlowDelays::ArangeDominoesAfterDraw, [this] { ArangeDominoes(); });
      Invoke("CheckIfPlayer1NeedsDominoe", FlowDelays::CheckAgainAfterPersonDraw,
             [this] { CheckIfPlayer1NeedsDominoe(); });
      // Puts the full time back on the stopped countdown without arming it.
      countdown.SetTimer(PlayerTimeOut());
      break;
    case rules::TurnStep::Passed:
      presenter->ShowNotice("You pass", kNoticeSeconds);
      HandOver(FlowDelays::GiveTurnAfterPass);
      break;
    case rules::TurnStep::RoundBlocked:
      RoundCompleted();
      break;
    default:
      break;
  }
}

void OfflineDominoesGamePlayManager::DimUnfittingTiles() {
  // The same help as the targets' highlight: at Easy and Medium only.
  const auto difficulty = rules::FromName<rules::DifficultyMode>(host->DifficultyMode())
                              .value_or(rules::DifficultyMode::Hard);
  // On Hard the flag is false, which leaves all tiles undimmed even when some do not fit.
  presenter->DimTiles(match.State().Hand(Player::Player1), match.State().board,
                      difficulty != rules::DifficultyMode::Hard);
}

// Lists the seats at the table in order, the person as "You" whatever name was entered. Two seats
// with 35 and 20 points, the second named "Player 2", give "You 35   Player 2 20".
std::string OfflineDominoesGamePlayManager::ScoreLine() const {
  std::string line;
  for (int s = 0; s < match.State().numberOfPlayers && s < 4; ++s) {
    if (!line.empty())
      line += "   ";
    line += (s == 0 ? std::string("You") : seatNames[static_cast<std::size_t>(s)]) + " " +
            std::to_string(match.State().points[static_cast<std::size_t>(s)]);
  }
  return line;
}

void OfflineDominoesGamePlayManager::ShowDrawnTile(Player seat, const rules::Domino& tile) {
  const int s = rules::SeatIndex(seat);
  // The rules have already added the tile at the end of the hand, so a hand that grew from 7 to 8
  // puts it in slot 7. This holds only until ArangeDominoes sorts the hand, which is why that call
  // is queued for later.
  const int slot = static_cast<int>(match.State().Hand(seat).size()) - 1;
  presenter->MoveToHandSlot(tile, s, slot, presenter->dominoAnimationSpeed);
  if (GameObject* object = presenter->TileObject(tile))
    TablePresenter::SetFaceUp(*object, seat == Player::Player1);
  ShowStock();
}

void OfflineDominoesGamePlayManager::OnDominoButtonClick(int dominoNumber) {
  const rules::SelectionResult result = match.OnDominoButtonClick(dominoNumber);
  if (result == rules::SelectionResult::Ignored)
    return;
  const auto& hand = match.State().Hand(Player::Player1);
  const auto& slots = presenter->Refs().seats[0].slots;
  auto& tweens = GetEngine().Tweens();
  // Every tile is sent to its slot and only the selected one goes 10 units higher, so changing the
  // selection lowers the earlier tile without remembering which it was. `dominoNumber` is 1-based:
  // 3 raises the tile at k = 2.
  for (std::size_t k = 0; k < hand.size() && k < slots.size(); ++k) {
    GameObject* tile = presenter->TileObject(hand[k]);
    GameObject* slot = slots[k].Get();
    if (tile == nullptr || !slot)
      continue;
    Vec3 to = slot->transform.localPosition;
    if (result == rules::SelectionResult::Selected && static_cast<int>(k) + 1 == dominoNumber)
      to.y += 10;
    tweens.MoveLocal(*tile, to, FlowDelays::HandTilesMoveOnSelection);
  }
  if (result == rules::SelectionResult::Selected) {
    DisplayConnectionTargets(dominoNumber);
  } else if (positions != nullptr) {
    positions->ResetGame();
  }
}

void OfflineDominoesGamePlayManager::DisplayConnectionTargets(int dominoNumber) {
  const auto& hand = match.State().Hand(Player::Player1);
  // Also protects the index below, which turns the 1-based number into a 0-based position.
  if (positions == nullptr || dominoNumber < 1 || dominoNumber > static_cast<int>(hand.size()))
    return;
  // A stored difficulty that names no level gives no help, as Hard does.
  const auto difficulty = rules::FromName<rules::DifficultyMode>(host->DifficultyMode())
                              .value_or(rules::DifficultyMode::Hard);
  positions->ShowTargets(match.State().board, hand[static_cast<std::size_t>(dominoNumber - 1)],
                         difficulty);
}

void OfflineDominoesGamePlayManager::ConnectDominoRequest(const std::string& side) {
  // A side that does not fit returns here with selection and targets untouched, so the person can
  // try another arm.
  const rules::PlacementResult placement = match.ConnectDominoRequest(side);
  if (!placement.placed)
    return;
  // Resets the displayed time only. The placement has already changed `turnSerial`, so a countdown
  // armed for this turn can no longer time the person out.
  countdown.SetTimer(PlayerTimeOut());
  SetTileButtonsShown(false);
  ApplyPlacement(placement);
}

std::string OfflineDominoesGamePlayManager::SeatName(Player seat) const {
  return seat == Player::Player1 ? "You"
                                 : seatNames[static_cast<std::size_t>(rules::SeatIndex(seat))];
}

// Shows a placement the rules have already made: the tile has left the hand and the points are
// added, so scores are read from the match state and nothing is added here.
void OfflineDominoesGamePlayManager::ApplyPlacement(const rules::PlacementResult& p) {
  if (positions != nullptr)
    positions->MoveMarker(p.geometry.arm, p.geometry.position);
  presenter->CameraHandlerCoroutine(std::string(rules::CameraAlignment(p.geometry.arm)));
  presenter->MoveToBoard(p.tile, p.geometry.position, p.geometry.rotation);
  Invoke("ArangeDominoes", FlowDelays::ArangeDominoesAfterPlacement, [this] { ArangeDominoes(); });
  ResetGameAfterTurn();
  // Sound and gain are separate tests because a count of 0 scores without giving points: 15 plays
  // the sound and shows a gain of 15, 0 plays only the sound, 12 does neither.
  if (p.scored)
    host->PlayPointsSound();
  if (p.pointsGained > 0) {
    presenter->ShowPointsGain(p.pointsGained, p.geometry.position);
    presenter->TickScore(rules::SeatIndex(p.seat), match.State().Points(p.seat));
  } else {
    RefreshScore(p.seat);
  }
  switch (p.end) {
    case rules::PlacementEnd::PlayOn:
      HandOver(FlowDelays::GiveTurnAfterPlacement);
      break;
    case rules::PlacementEnd::RoundOver:
      RoundCompleted();
      break;
    case rules::PlacementEnd::MatchWon:
      presenter->ShowRoundEnd(
          (p.seat == Player::Player1 ? std::string("You win") : SeatName(p.seat) + " wins") +
              " the match!",
          ScoreLine(), FlowDelays::GameCompletedAfterWin);
      Invoke("GameCompleted", FlowDelays::GameCompletedAfterWin, [this] { GameCompleted(); });
      break;
  }
}

void OfflineDominoesGamePlayManager::ResetGameAfterTurn() {
  if (positions != nullptr)
    positions->ResetGame();
}

void OfflineDominoesGamePlayManager::CPUDecisionOnTurn() {
  AfterComputerStep(match.CPUDecisionOnTurn());
}

void OfflineDominoesGamePlayManager::CPUDecisionOnTurnMaster() {
  const rules::TurnResult result = match.CPUDecisionOnTurnMaster();
  // Handled before AfterComputerStep because that would search again in master mode and could arm
  // another found move.
  if (result.step == rules::TurnStep::Drew) {
    // The remembered move was gone: draw, then play on ordinarily.
    ShowComputerDraw(result);
    Invoke("CPUDecisionOnTurn", FlowDelays::CPUDecisionOnTurnAfterComputerDraw,
           [this] { CPUDecisionOnTurn(); });
    return;
  }
  AfterComputerStep(result);
}

void OfflineDominoesGamePlayManager::ShowComputerDraw(const rules::TurnResult& result) {
  // A draw does not pass the turn on, so the seat in turn is still the one that drew.
  if (result.drawn && match.State().turn) {
    ShowDrawnTile(*match.State().turn, *result.drawn);
    presenter->ShowNotice(SeatName(*match.State().turn) + " draws", kNoticeSeconds);
  }
  Invoke("ArangeDominoes", FlowDelays::ArangeDominoesAfterDraw, [this] { ArangeDominoes(); });
}

void OfflineDominoesGamePlayManager::AfterComputerStep(const rules::TurnResult& result) {
  const std::optional<Player> seat = match.State().turn;
  switch (result.step) {
    case rules::TurnStep::Placed:
      ApplyPlacement(result.placement);
      break;
    case rules::TurnStep::Drew:
      ShowComputerDraw(result);
      // The new tile may allow a scoring move, so the search is repeated. If it finds one, the
      // countdown makes the move and `break` leaves the switch before the ordinary decision is
      // queued; without that `break` both would run.
      if (Master()) {
        countdown.Stop();
        if (match.PlayerTurn().Found()) {
          countdown.ArmForComputerMove(match);
          break;
        }
      }
      Invoke("CPUDecisionOnTurn", FlowDelays::CPUDecisionOnTurnAfterComputerDraw,
             [this] { CPUDecisionOnTurn(); });
      break;
    case rules::TurnStep::Passed:
      if (seat)
        presenter->ShowNotice(SeatName(*seat) + " passes", kNoticeSeconds);
      // Even a delay of 0 goes through HandOver, so any pending GiveTurn is replaced and not
      // doubled.
      if (seat)
        HandOver(rules::PassDelay(*seat, static_cast<int>(match.State().DominoesDeck.size())));
      break;
    case rules::TurnStep::RoundBlocked:
      RoundCompleted();
      break;
    default:
      break;
  }
}

void OfflineDominoesGamePlayManager::ShowCountdown() {
  if (!presenter)
    return;
  const auto& state = match.State();
  // Seconds are shown only in a master-mode round on the person's turn and before a winner is set;
  // otherwise the label is hidden.
  const bool personsTurn = Master() && state.phase == rules::MatchPhase::Playing &&
                           state.turn == Player::Player1 && !state.winner;
  if (!personsTurn) {
    presenter->HideTurnSeconds();
    return;
  }
  if (countdown.isTimerRunning && countdown.isPlayer) {
    // While a repeat check after a draw is pending and the countdown is stopped, neither branch
    // applies and the label keeps its last value.
    presenter->ShowTurnSeconds(0, countdown.timer);
  } else if (!countdown.isTimerRunning && !IsInvoking("CheckIfPlayer1NeedsDominoe")) {
    // Stopped for the rest of the turn (a second draw in one turn).
    presenter->ShowTurnSeconds(0, std::nullopt);
  }
}

std::optional<double> OfflineDominoesGamePlayManager::SecondsToUpdateDue() const {
  if (!Master() || !countdown.isTimerRunning)
    return std::nullopt;
  // A frame can take the timer below zero, so the wait is floored: 7.5 gives 7.5 and -0.1 gives 0.
  return std::max(0.0, static_cast<double>(countdown.timer));
}

void OfflineDominoesGamePlayManager::Update() {
  // The countdown is stepped before the display is refreshed, so the label shows this frame's
  // value. An expiry implies master mode and therefore a host, which is why `host` is used below
  // without a test.
  const auto expiry =
      countdown.Step(static_cast<float>(GetEngine().DeltaTime()), Master(), PlayerTimeOut(), match);
  ShowCountdown();
  if (expiry == rules::CountdownExpiry::PersonTimedOut) {
    // The rules decide the winner here and return nullopt when the call does not apply, so the
    // result is not queued for an ignored time-out.
    if (match.PersonTimedOut()) {
      host->SetEndDueToTime(true);
      SetTileButtonsShown(false);
      if (positions != nullptr)
        positions->ResetGame();
      Invoke("GameCompleted", FlowDelays::GameCompletedAfterWin, [this] { GameCompleted(); });
    }
  } else if (expiry == rules::CountdownExpiry::MakeFoundMove) {
    countdown.timer = PlayerTimeOut();
    CPUDecisionOnTurnMaster();
  }
}

// ---- Round and match end ------------------------------------------------------------------

void OfflineDominoesGamePlayManager::AnnounceRoundEnd() {
  const auto& state = match.State();
  if (!state.roundEndReason)
    return;
  std::string reason;
  switch (*state.roundEndReason) {
    case rules::RoundEndReason::NoDouble:
      reason = "No double dealt: dealing again";
      break;
    case rules::RoundEndReason::Blocked:
      reason = "Blocked board";
      break;
    case rules::RoundEndReason::EmptyHand:
      reason = "Round over";
      // Seats away from the table have empty hands too, so the seat index is checked first;
      // without that, a two-seat match would announce that the absent fourth seat went out.
      for (Player seat : rules::kAllPlayers) {
        if (rules::SeatIndex(seat) < state.numberOfPlayers && state.Hand(seat).empty())
          reason = seat == Player::Player1 ? "You went out" : SeatName(seat) + " went out";
      }
      break;
  }
  presenter->ShowRoundEnd(reason, ScoreLine(), FlowDelays::RoundResetAfterRoundCompleted);
}

void OfflineDominoesGamePlayManager::RoundCompleted() {
  // The announcement must come before the reset, which empties the hands it inspects to find who
  // went out.
  AnnounceRoundEnd();
  Invoke("RoundReset", FlowDelays::RoundResetAfterRoundCompleted, [this] { RoundReset(); });
  Invoke("StartGameOnRoundComplete", FlowDelays::NextRoundAfterRoundCompleted,
         [this] { StartGameOnRoundComplete(); });
}

void OfflineDominoesGamePlayManager::RoundReset() {
  presenter->CameraHome();
  // When the rules refuse the reset, only the camera has moved; tiles, buttons and markers stay as
  // they are.
  if (!match.RoundReset())
    return;
  SetTileButtonsShown(false);
  // Gathers from the full set of 28 and not from the stock list, so tiles from hands and board are
  // collected as well.
  presenter->GatherToStock(match.State().Dominoes);
  presenter->HideTurnMarkers();
  ShowStock();
}

void OfflineDominoesGamePlayManager::GameCompleted() {
  // Without a winner nothing is reported. The seat goes to the host by its enum name, such as
  // "Player2".
  const auto& winner = match.State().winner;
  if (host != nullptr && winner)
    host->DisplayResult(std::string(rules::ToName(*winner)));
}

void OfflineDominoesGamePlayManager::ResetGame() {
  // Pending calls go first, even when no presenter is attached: a queued GiveTurn or RoundReset of
  // the old match could otherwise act on the next one.
  CancelInvoke();
  StopAllRoutines();
  if (!presenter)
    return;
  presenter->CameraHome();
  presenter->cameraFlag = false;
  SetCamera();
  // Has to precede the refreshes below, which read the match state and so show zero scores. The
  // reset also changes `turnSerial`, so a countdown still armed from the old match makes no move
  // or result.
  match.ResetGame();
  RefreshAllScores();
  SetTileButtonsShown(false);
  presenter->GatherToStock(match.State().Dominoes);
  presenter->HideTurnMarkers();
  presenter->HideTurnSeconds();
  presenter->HideNotices();
  ShowStock();
  SetTableShown(false);
}

// ---- Presentation -------------------------------------------------------------------------

void OfflineDominoesGamePlayManager::SetDominoesTexture() {
  presenter->SetDominoesTexture(match.State().Dominoes, host->Mode(), host->DominoSelected());
}

void OfflineDominoesGamePlayManager::SetSeatName(int seatIndex, const std::string& name,
                                                 bool setLabel) {
  const SeatView& seat = presenter->Refs().seats[static_cast<std::size_t>(seatIndex)];
  // Kept for the notices, the score line and SetSeatPicture, which writes the result entry again
  // under this name. `setLabel` affects only the label at the seat; icon and result entry are
  // updated either way.
  seatNames[static_cast<std::size_t>(seatIndex)] = name;
  if (setLabel) {
    if (auto label = seat.nameLabel.lock())
      label->text = name + " :";
  }
  if (auto icon = seat.icon.lock()) {
    if (auto text = icon->playerNameText.lock())
      text->text = name;
  }
  host->SetResultEntry(seatIndex, name, nullptr);
}

void OfflineDominoesGamePlayManager::SetSeatPicture(int seatIndex, PicturePtr picture) {
  const SeatView& seat = presenter->Refs().seats[static_cast<std::size_t>(seatIndex)];
  // A missing picture falls back to the default avatar, both on the icon and in the result entry.
  if (!picture)
    picture = defaultAvatarTexture;
  if (auto icon = seat.icon.lock()) {
    if (auto avatar = icon->avatarImage.lock())
      avatar->SetImage(picture);
  }
  host->SetResultEntry(seatIndex, seatNames[static_cast<std::size_t>(seatIndex)], picture);
}

void OfflineDominoesGamePlayManager::SetupPlayerNamesPicture() {
  const GameManager* game = GameManager::Instance();
  const std::string type = game != nullptr && game->GameType ? *game->GameType : "";
  if (type == "OfflinePlayerVsPlayer") {
    // All four seats get a name and picture whatever the seat count; ShowSeats later hides the
    // ones not in play.
    for (int s = 0; s < 4; ++s) {
      SetSeatName(s, "Player " + std::to_string(s + 1), true);
      SetSeatPicture(s, defaultAvatarTexture);
    }
    return;
  }
  if (type != "OfflinePlayerVsAI")
    return;
  const std::string user = host->Username();
  // Without a stored username the person appears as "Player" with the default avatar.
  if (user.empty()) {
    SetSeatName(0, "Player", true);
    SetSeatPicture(0, defaultAvatarTexture);
  } else {
    SetSeatName(0, user, true);
    SetSeatPicture(0, host->PlayerAvatar());
  }
  // Outside master mode the labels carry the scene's names; in master mode SetPlayerNames
  // replaces them with drawn ones.
  SetSeatName(1, player2Name, true);
  SetSeatName(2, player3Name, true);
  SetSeatName(3, player4Name, true);
  SetPlayerNames();
  // The pictures follow the final names because SetSeatPicture stores name and picture together.
  // Setting them before SetPlayerNames would let its name updates overwrite the entries with a
  // null picture.
  SetSeatPicture(1, player2Image);
  SetSeatPicture(2, player3Image);
  SetSeatPicture(3, player4Image);
}

void OfflineDominoesGamePlayManager::SetPlayerNames() {
  if (!Master()) {
    SetSeatName(1, player2Name, false);
    SetSeatName(2, player3Name, false);
    SetSeatName(3, player4Name, false);
    return;
  }
  // Three names are drawn for seat indexes 1 to 3, so names[0] belongs to Player2; the person
  // keeps their own.
  const auto names = rules::DrawMasterSeatNames(Random());
  for (int s = 1; s < 4; ++s)
    SetSeatName(s, names[static_cast<std::size_t>(s - 1)], true);
}

void OfflineDominoesGamePlayManager::ArangeDominoes() {
  // The rules sort the hands first, then the tiles are laid out in the new order, so slot k on
  // screen stays position k in the hand, which the tile buttons rely on.
  match.ArangeDominoes();
  for (Player seat : rules::kAllPlayers) {
    const auto& hand = match.State().Hand(seat);
    if (hand.empty())
      continue;
    if (seat == Player::Player1) {
      TurnOfAnimations(0);
      presenter->LayOutHand(hand, 0, [this] {
        TurnOfAnimations(1);
        // Checked when the layout finishes and not when it starts. On the person's turn the flag
        // is left alone, so a countdown stopped by a draw stays stopped; at other times it may
        // run, but without arming it causes no move.
        if (match.State().turn != Player::Player1)
          countdown.isTimerRunning = true;
      });
    } else {
      presenter->LayOutHand(hand, rules::SeatIndex(seat), {});
    }
  }
}

void OfflineDominoesGamePlayManager::DisplayTurnImage() {
  // With no seat in turn the presenter receives nullopt in place of a seat index.
  const auto& turn = match.State().turn;
  presenter->DisplayTurnMarker(turn ? std::optional<int>(rules::SeatIndex(*turn)) : std::nullopt,
                               PlayerTimeOut());
}

void OfflineDominoesGamePlayManager::timerImagColor() {
  presenter->ColourTurnMarkers(Master());
}

// Called with 0 before the person's tiles are moved by a draw or a sort, and with 1 once the
// layout has completed.
void OfflineDominoesGamePlayManager::TurnOfAnimations(int val) {
  presenter->TurnOfAnimations(val);
}

void OfflineDominoesGamePlayManager::OnCameraButtonClick() {
  presenter->OnCameraButtonClick();
}

void OfflineDominoesGamePlayManager::SetCamera() {
  presenter->SetCamera();
}

}  // namespace quarzel
