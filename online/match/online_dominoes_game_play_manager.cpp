/*
 * Runs a two-seat online dominoes match on one device: it turns room messages and timers into
 * calls on the rules object and shows the outcome through the presenter and the host. OnRoomCall
 * checks a message's arguments and sender, then hands it to the matching RPC method, which changes
 * the match state, updates the table and schedules the next step with Invoke. The flow runs from
 * full room to start, stock, deal and opening, then loops through GiveTurn and TurnCheck until the
 * round or match ends. A local move is sent to the room and not applied directly, so the sender
 * places it by the same path as the other device. Attach has to come first, because the flow
 * relies on the presenter it creates.
 */
#include "online/match/online_dominoes_game_play_manager.h"

#include <utility>

#include "engine/board/domino_positions_manager.h"
#include "engine/presentation/emoji.h"
#include "engine/presentation/player_icon.h"
#include "platform/engine/animator.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/text.h"

namespace quarzel::online {

using rules::Player;

namespace {

// Delays of the online flow, in seconds of game time.
constexpr double kLetsStartGameAfterRoomFull = 2;
// Counted from the full room, the master waits 2 s and then these 3 s, so StartGame runs about 5 s
// in; the stock follows 2 s after the start message is applied.
constexpr double kStartGameAfterAnimation = 3;
constexpr double kDeckAfterStartGame = 2;
constexpr double kMoveFirstAfterDeal = 1;
// Sorting has to come before the next turn, because a move names its tile by position in the hand.
// Here that is 0.5 s against 2 s; after a draw or a placement it is 1 s against 2 s.
constexpr double kArangeAfterOpening = 0.5;
constexpr double kGiveTurnAfterOpening = 2;
constexpr double kArangeAfterDraw = 1;
constexpr double kCheckAgainAfterDraw = 2;
constexpr double kGiveTurnAfterPass = 2;
constexpr double kArangeAfterPlacement = 1;
constexpr double kGiveTurnAfterPlacement = 2;
constexpr double kGameCompletedAfterWin = 2;
// The reset at 1 s comes before the new stock at 2 s, because GenerateRandomDominoesDeck fills
// only an empty stock in the Stocking phase.
constexpr double kRoundResetAfterRoundCompleted = 1;
constexpr double kDeckAfterRoundCompleted = 2;
constexpr double kSelectionMove = 0.2;
constexpr float kSelectionLift = 10;

// These strings travel in the messages and are compared literally in OnRoomCall, so their spelling
// must be the same on both devices.
constexpr const char* kStartAnimationrun = "StartAnimationrun";
constexpr const char* kRpcStartGame = "RPC_StartGame";
constexpr const char* kRpcSetAllPlayerDominoDeck = "RPC_SetAllPlayerDominoDeck";
constexpr const char* kRpcDistribute = "RPC_DistributeDominoesAndStartGame";
constexpr const char* kRpcMove1 = "RPC_MovePayer1Dominoe";
constexpr const char* kRpcMove2 = "RPC_MovePayer2Dominoe";
constexpr const char* kNetworkEmojiRPC = "NetworkEmojiRPC";

// Translates the player-count name carried by the start message into a number of seats. A name
// that is not recognised keeps the current count.
int SeatsForGameType(const std::string& gameType, int current) {
  if (const auto count = rules::FromName<rules::NumberOfPlayers>(gameType))
    return rules::SeatCount(*count);
  return current;
}

}  // namespace

// Keeps plain pointers to the four collaborators without owning them, so they must outlive their
// use here. The presenter reads the board through a callback that captures this object, and so
// sees the current match state whenever it asks.
void OnlineDominoesGamePlayManager::Attach(TableRefs refs, DominoPositionsManager* positionsIn,
                                           MatchRoom* roomIn, OnlineMatchHost* hostIn,
                                           const SeatTable* seatsIn) {
  positions = positionsIn;
  room = roomIn;
  host = hostIn;
  seats = seatsIn;
  presenter = std::make_unique<TablePresenter>(
      *this, std::move(refs), TablePresenter::DepthTable::Online,
      [this]() -> const rules::Board& { return match.State().board; });
}

// The local seat is derived from the room nickname on each call. The result is empty without a
// room or when the nickname is not a seat name, and callers must handle that.
std::optional<Nickname> OnlineDominoesGamePlayManager::OwnSeat() const {
  if (room == nullptr)
    return std::nullopt;
  return FromName<Nickname>(room->OwnNickName());
}

// An unknown local seat matches no player, so such a device shows no hand face up and starts no
// countdown.
bool OnlineDominoesGamePlayManager::IsOwnSeat(Player seat) const {
  const auto own = OwnSeat();
  return own && ToPlayer(*own) == seat;
}

void OnlineDominoesGamePlayManager::SendToRoom(const std::string& method, RoomArgs args,
                                               RpcTarget target) {
  if (room != nullptr)
    room->SendCall(kMatchViewId, method, std::move(args), target, false);
}

// ---- Received calls ----------------------------------------------------------------------

bool OnlineDominoesGamePlayManager::FromMaster(const RoomCall& call, const char* method) {
  // Compares the sender stamp with the room's current master, so the answer follows a change of
  // master during the match.
  if (room != nullptr && call.senderActor == room->MasterActorNumber())
    return true;
  rejections.Reject(call.senderActor, method, "only the master client sends it");
  return false;
}

// Dispatches on the method name. Argument count and types are checked before the sender, and a
// call that fails either test is logged and changes nothing.
void OnlineDominoesGamePlayManager::OnRoomCall(const RoomCall& call) {
  const RoomArgs& a = call.args;
  const auto badArguments = [&] {
    rejections.Reject(call.senderActor, call.method, "wrong argument types or count");
  };
  if (call.method == kStartAnimationrun) {
    if (!a.empty())
      return badArguments();
    if (FromMaster(call, kStartAnimationrun))
      StartAnimationrun();
  } else if (call.method == kRpcStartGame) {
    const auto gameType = StringArg(a, 0);
    const auto points = IntArg(a, 1);
    // The size test also refuses surplus arguments; the optionals cover missing or wrongly typed
    // ones.
    if (a.size() != 2 || !gameType || !points)
      return badArguments();
    if (FromMaster(call, kRpcStartGame))
      RPC_StartGame(*gameType, *points);
  } else if (call.method == kRpcSetAllPlayerDominoDeck) {
    const auto k = IntArg(a, 0);
    if (a.size() != 1 || !k)
      return badArguments();
    if (!FromMaster(call, kRpcSetAllPlayerDominoDeck))
      return;
    // The master appends its own stock as it sends it.
    if (room != nullptr && call.senderActor == room->OwnActorNumber())
      return;
    const std::size_t before = match.State().DominoesDeck.size();
    RPC_SetAllPlayerDominoDeck(*k);
    if (match.State().DominoesDeck.size() == before)
      rejections.Reject(call.senderActor, call.method,
                        "tile out of range, repeated or out of phase");
  } else if (call.method == kRpcDistribute) {
    if (!a.empty())
      return badArguments();
    if (!FromMaster(call, kRpcDistribute))
      return;
    // Dealing needs the complete stock. If one tile message was refused, the count stays one short
    // and the deal is refused too, so the hands cannot be dealt from a partial stock.
    if (match.State().phase != OnlinePhase::Stocking ||
        match.State().DominoesDeck.size() != static_cast<std::size_t>(rules::kDominoCount)) {
      rejections.Reject(call.senderActor, call.method, "no full stock to deal");
      return;
    }
    RPC_DistributeDominoesAndStartGame();
  } else if (call.method == kRpcMove1 || call.method == kRpcMove2) {
    // ReceiveMove dereferences both arguments without checking them again, so this test must stay
    // ahead of it.
    if (a.size() != 2 || !StringArg(a, 0) || !IntArg(a, 1))
      return badArguments();
    ReceiveMove(call, call.method == kRpcMove1 ? Player::Player1 : Player::Player2);
  } else if (call.method == kNetworkEmojiRPC) {
    const auto index = IntArg(a, 0);
    const auto pname = StringOrNullArg(a, 1);
    if (a.size() != 2 || !index || !pname)
      return badArguments();
    // The seat is looked up from the sender stamp and must match the name in the message, so a
    // device can show an emoji only beside its own seat. Without a seat table the call is refused.
    const auto senderSeat = seats != nullptr ? seats->SeatOf(call.senderActor) : std::nullopt;
    if (!senderSeat || ToName(*senderSeat) != *pname) {
      rejections.Reject(call.senderActor, call.method, "emoji for a seat the sender does not hold");
      return;
    }
    NetworkEmojiRPC(*index, *pname);
  } else {
    rejections.Reject(call.senderActor, call.method, "unknown method", false);
  }
}

// Applies a move in a fixed order: confirm that the sender holds the seat, bring late local steps
// up to date, check phase and turn, then place the tile and see whether the turn serial moved.
void OnlineDominoesGamePlayManager::ReceiveMove(const RoomCall& call, Player seat) {
  const auto& holder = seats != nullptr ? seats->HolderOf(ToNickname(seat)) : std::nullopt;
  if (!holder || holder->actorNumber != call.senderActor) {
    rejections.Reject(call.senderActor, call.method, "a move for a seat the sender does not hold");
    return;
  }
  // Must run before the turn test below, because it may hand over the turn or finish the hand
  // check that makes this move valid.
  CatchUp(seat);
  const OnlineMatchState& s = match.State();
  if (s.phase != OnlinePhase::Playing || s.turn != seat || !s.awaitingPlacement) {
    rejections.Reject(call.senderActor, call.method, "a move out of turn");
    return;
  }
  const std::string side = *StringArg(call.args, 0);
  const int n = *IntArg(call.args, 1);
  // Kept from before the move, since the RPC methods return nothing. A changed serial is taken as
  // proof of a placement; an unchanged one means the rules refused the move.
  const std::uint64_t before = s.turnSerial;
  if (seat == Player::Player1) {
    RPC_MovePayer1Dominoe(side, n);
  } else {
    RPC_MovePayer2Dominoe(side, n);
  }
  if (match.State().turnSerial == before)
    rejections.Reject(call.senderActor, call.method,
                      "a tile that does not fit, a bad side or position");
}

void OnlineDominoesGamePlayManager::CatchUp(Player seat) {
  // Each device runs the flow on its own clock, so the mover's device can be a frame or a
  // network delay ahead: a move from the seat's holder may arrive while this device still
  // waits to sort the hands, hand the turn over or check the seat's hand again. Those
  // steps are due anyway and decided by the same data, so they run now.
  const auto checkName =
      seat == Player::Player1 ? "CheckIfPlayer1NeedsDominoe" : "CheckIfPlayer2NeedsDominoe";
  const OnlineMatchState& s = match.State();
  if (s.phase != OnlinePhase::Playing || s.awaitingPlacement)
    return;
  // Sorting goes first because the move's number counts positions in the sorted hand. The pending
  // call is cancelled so that the step does not run a second time later.
  if (IsInvoking("ArangeDominoes")) {
    CancelInvoke("ArangeDominoes");
    ArangeDominoes();
  }
  // The steps are found by their Invoke name, so the strings here must match those used where the
  // calls are scheduled.
  if (s.turn == seat && IsInvoking(checkName)) {
    CancelInvoke(checkName);
    TurnCheck(seat);
  } else if (s.turn && s.turn != seat && s.numberOfPlayers == 2 && IsInvoking("GiveTurn")) {
    // With two seats the turn can only go to the other one, so a move from the seat not on turn
    // shows that the handover is due. GiveTurn also runs the hand check, which can make the seat
    // ready for its move at once.
    CancelInvoke("GiveTurn");
    GiveTurn();
  }
}

// ---- Match start --------------------------------------------------------------------------

void OnlineDominoesGamePlayManager::Update() {
  if (room == nullptr || host == nullptr || !room->InRoom())
    return;
  // Only the master starts the match, and only once: RoomFull sets the flag and closes the room,
  // while this test runs on each frame.
  if (room->IsMasterClient() && !roomFullHandled &&
      static_cast<int>(room->Players().size()) == room->MaxPlayers() && room->IsOpen()) {
    RoomFull();
  }
  // A closed room with a seat missing means that a player left after the start; an open one is
  // still waiting for players. Showing the result sets resultShown, which keeps this from
  // repeating on the next frame.
  if (static_cast<int>(room->Players().size()) != room->MaxPlayers() && !room->IsOpen() &&
      !host->ResultPanelShowing() && !resultShown) {
    OpponentLeft();
  }
}

bool OnlineDominoesGamePlayManager::NeedsFrames() const {
  // Must stay the same condition as the early return in Update, otherwise frames would be skipped
  // while the room still needs watching.
  return room != nullptr && host != nullptr && room->InRoom();
}

void OnlineDominoesGamePlayManager::SetOpponentName() {
  if (seats == nullptr)
    return;
  // A device whose own seat is unknown takes the second branch and shows the name of PLAYER1.
  const bool first = OwnSeat() == Nickname::PLAYER1;
  host->SetPlayWithBotorPlayer(seats->NameOf(first ? Nickname::PLAYER2 : Nickname::PLAYER1));
}

void OnlineDominoesGamePlayManager::RoomFull() {
  // Set before anything else so that a later frame cannot begin the start sequence again.
  roomFullHandled = true;
  room->CloseRoom();
  host->HideRoomKeyPanel();
  SetOpponentName();
  SendToRoom(kStartAnimationrun, {}, RpcTarget::All);
  Invoke("letsStartgame", kLetsStartGameAfterRoomFull, [this] { letsStartgame(); });
}

void OnlineDominoesGamePlayManager::StartAnimationrun() {
  if (auto animation = startanimation.lock()) {
    animation->SetActive(true);
    if (auto* animator = animation->GetComponent<Animator>())
      animator->SetTrigger("startanimation");
  }
}

void OnlineDominoesGamePlayManager::letsStartgame() {
  StartAnimationrun();
  Invoke("StartGame", kStartGameAfterAnimation, [this] { StartGame(); });
}

void OnlineDominoesGamePlayManager::PayEntryFee() {
  // The master pays when it starts the match and would pay again on its own start
  // message; the wallet's cached balance may have been refreshed in between, so the fee
  // is taken once per match whatever the timing.
  if (feePaid)
    return;
  // Both StartGame and RPC_StartGame reach this method on the master. With 500 coins and a fee of
  // 100 the first call leaves 400 and the second returns above; ResetGame clears the flag for the
  // next match.
  feePaid = true;
  const int fee = room->EntryFee();
  host->AddCoins(host->Coins() - fee);
  host->SetMatchEntryFee(fee);
}

void OnlineDominoesGamePlayManager::StartGame() {
  if (room == nullptr || host == nullptr)
    return;
  if (auto animation = startanimation.lock())
    animation->SetActive(false);
  PayEntryFee();
  // The master sends the start to itself as well, so its table is set up in RPC_StartGame just
  // like the other device's. The player count travels as a name and is decoded by
  // SeatsForGameType.
  SendToRoom(kRpcStartGame,
             {RoomValue(host->NumberOfPlayers()), RoomValue(host->StoredWinningPoints())},
             RpcTarget::All);
}

void OnlineDominoesGamePlayManager::RPC_StartGame(const std::string& gameType, int winningPoints) {
  if (room == nullptr || host == nullptr || !presenter)
    return;
  SetOpponentName();
  if (auto animation = startanimation.lock())
    animation->SetActive(false);
  PayEntryFee();
  const int seatCount = SeatsForGameType(gameType, match.State().numberOfPlayers);
  // The rules check the seat count and points. On refusal the table is not shown and no shuffle is
  // scheduled.
  if (!match.StartMatch(seatCount, winningPoints)) {
    rejections.Reject(room->MasterActorNumber(), kRpcStartGame, "bad seat count or points");
    return;
  }
  // Set on both devices, so a client that becomes master later in the match does not run the
  // room-full step again.
  roomFullHandled = true;
  resultShown = false;
  SetDominoesTexture();
  SetTableShown(true);
  for (Player seat : {Player::Player1, Player::Player2})
    RefreshScore(seat);
  ShowStock();
  presenter->CameraHome();
  presenter->ColourTurnMarkers(false);
  if (room->IsMasterClient())
    Invoke("GenerateRandomDominoesDeck", kDeckAfterStartGame,
           [this] { GenerateRandomDominoesDeck(); });
}

// ---- Shuffle and deal ---------------------------------------------------------------------

void OnlineDominoesGamePlayManager::GenerateRandomDominoesDeck() {
  // Checked again although the callers test it, because the master may have changed during the
  // delay.
  if (room == nullptr || !room->IsMasterClient())
    return;
  // If this device's own reset has not run yet, it is done now, so that the phase test below can
  // pass.
  if (match.State().phase == OnlinePhase::RoundOver)
    RoundReset();
  // A stock that already holds tiles is left alone; a second shuffle on top of it would repeat
  // tiles.
  if (match.State().phase != OnlinePhase::Stocking || !match.State().DominoesDeck.empty())
    return;
  rules::RandomRange source = shuffleSource;
  if (!source) {
    Engine* engine = &GetEngine();
    // The engine's integer range leaves out its upper bound while this source includes it, hence
    // the added one: a request for 0 to 27 becomes Range(0, 28) and can still yield 27.
    source = [engine](int low, int high) { return engine->Random().Range(low, high + 1); };
  }
  // Each tile is sent to the other device and appended here directly, in the same order, so both
  // stocks end up identical.
  for (const int k : rules::ShuffleOrder(source)) {
    SendToRoom(kRpcSetAllPlayerDominoDeck, {RoomValue(static_cast<std::int32_t>(k))},
               RpcTarget::Others);
    match.AppendStock(k);
  }
  ShowStock();
  // Must follow the last tile, because receivers deal only from a full stock. It goes to all, so
  // the master also deals on receipt.
  SendToRoom(kRpcDistribute, {}, RpcTarget::All);
}

void OnlineDominoesGamePlayManager::RPC_SetAllPlayerDominoDeck(int randomNumber) {
  // A stock message that comes before this device's own round reset clears the table
  // first; the reset that follows then finds nothing to clear.
  if (match.State().phase == OnlinePhase::RoundOver)
    RoundReset();
  if (match.AppendStock(randomNumber))
    ShowStock();
}

void OnlineDominoesGamePlayManager::RPC_DistributeDominoesAndStartGame() {
  // A refused deal stops the flow here: no tile moves and no opening is scheduled.
  if (!match.Deal())
    return;
  DealVisuals();
  if (observer != nullptr)
    observer->OnDeal(match.State());
  Invoke("MoveFirstDominoe", kMoveFirstAfterDeal, [this] { MoveFirstDominoe(); });
}

void OnlineDominoesGamePlayManager::DealVisuals() {
  // Hands of seats without tiles are empty and are passed over by the inner loop. Tiles are turned
  // face up only for the local seat.
  for (Player seat : rules::kAllPlayers) {
    const int s = rules::SeatIndex(seat);
    const auto& hand = match.State().Hand(seat);
    for (std::size_t k = 0; k < hand.size(); ++k) {
      presenter->MoveToHandSlot(hand[k], s, static_cast<int>(k), presenter->dominoAnimationSpeed);
      if (GameObject* tile = presenter->TileObject(hand[k]))
        TablePresenter::SetFaceUp(*tile, IsOwnSeat(seat));
    }
  }
  ShowStock();
}

// ---- Turns --------------------------------------------------------------------------------

void OnlineDominoesGamePlayManager::MoveFirstDominoe() {
  const rules::OpeningResult result = match.MoveFirstDominoe();
  // Without a double in any dealt hand nobody can open, so the round ends at once and
  // RoundCompleted arranges a new shuffle and deal.
  if (result.kind == rules::OpeningKind::NoDouble) {
    if (observer != nullptr) {
      observer->OnOpen(std::nullopt, nullptr, 0);
      observer->OnRoundEnd(rules::RoundEndReason::NoDouble);
    }
    RoundCompleted();
    return;
  }
  // Any other result, for example a call in the wrong phase, ends here without scheduling a turn.
  if (result.kind != rules::OpeningKind::Opened || !result.opening)
    return;
  presenter->MoveToBoard(result.opening->tile, rules::BoardPoint{0, 0}, 90);
  if (result.bonus > 0) {
    RefreshScore(result.opening->holder);
    host->PlayPointsSound();
  }
  if (observer != nullptr)
    observer->OnOpen(result.opening->holder, &result.opening->tile, result.bonus);
  // Both timers start now: the hands are sorted after 0.5 s and the turn is given after 2 s, so
  // the player chooses from a sorted hand although the turn is scheduled first.
  Invoke("GiveTurn", kGiveTurnAfterOpening, [this] { GiveTurn(); });
  Invoke("ArangeDominoes", kArangeAfterOpening, [this] { ArangeDominoes(); });
}

void OnlineDominoesGamePlayManager::GiveTurn() {
  // The rules choose the next seat. An empty result means that no turn can be given, and the chain
  // of scheduled steps stops.
  const std::optional<Player> seat = match.GiveTurn();
  if (!seat)
    return;
  // Selection and overdue automatic move belong to the previous turn and must not carry over.
  movedForward = -1;
  autoMoveDue.reset();
  if (observer != nullptr)
    observer->OnTurn(*seat);
  if (IsOwnSeat(*seat) && host->Vibration() == "On")
    host->Vibrate();
  // Starts the local countdown before the hand check, so time spent drawing counts against the
  // player. The buttons stay hidden until TurnCheck finds a tile that fits.
  DisplayTurnImage();
  SetTileButtonsShown(false);
  TurnCheck(*seat);
}

void OnlineDominoesGamePlayManager::CheckIfPlayer1NeedsDominoe() {
  // A delayed check that fires after the turn has moved on is dropped here, since TurnCheck acts
  // on whichever seat is on turn.
  if (match.State().turn == Player::Player1)
    TurnCheck(Player::Player1);
}

void OnlineDominoesGamePlayManager::CheckIfPlayer2NeedsDominoe() {
  if (match.State().turn == Player::Player2)
    TurnCheck(Player::Player2);
}

bool OnlineDominoesGamePlayManager::CheckDeadEnd() const {
  const auto& s = match.State();
  return rules::IsBlocked(s.board, {s.hands[0], s.hands[1], {}, {}});
}

void OnlineDominoesGamePlayManager::TurnCheck(Player seat) {
  // The rules take one step for the seat on turn; the seat parameter serves the display, the
  // observer and the timer names, so callers must pass the seat that is on turn.
  const rules::TurnResult result = match.TurnCheck();
  switch (result.step) {
    case rules::TurnStep::ChooseTile:
      if (IsOwnSeat(seat)) {
        SetTileButtonsShown(true);
        // True only when the countdown ran out earlier in this same turn. An empty value, or the
        // serial of an older turn, does not match.
        if (autoMoveDue == match.State().turnSerial)
          CPUDecisionOnTurn();
      }
      break;
    case rules::TurnStep::Drew:
      if (result.drawn) {
        ShowDrawnTile(seat, *result.drawn);
        if (observer != nullptr)
          observer->OnDraw(seat, *result.drawn);
      }
      // One tile is drawn per check, then the hand is sorted after 1 s and checked again after 2
      // s. A seat that needs three tiles therefore draws for about 6 s before it can play or pass.
      Invoke("ArangeDominoes", kArangeAfterDraw, [this] { ArangeDominoes(); });
      // The timer name differs by seat so that CatchUp can find and advance the check of the seat
      // whose move has arrived.
      if (seat == Player::Player1) {
        Invoke("CheckIfPlayer1NeedsDominoe", kCheckAgainAfterDraw,
               [this] { CheckIfPlayer1NeedsDominoe(); });
      } else {
        Invoke("CheckIfPlayer2NeedsDominoe", kCheckAgainAfterDraw,
               [this] { CheckIfPlayer2NeedsDominoe(); });
      }
      break;
    case rules::TurnStep::Passed:
      if (observer != nullptr)
        observer->OnPass(seat);
      Invoke("GiveTurn", kGiveTurnAfterPass, [this] { GiveTurn(); });
      break;
    case rules::TurnStep::RoundBlocked:
      if (observer != nullptr)
        observer->OnRoundEnd(rules::RoundEndReason::Blocked);
      RoundCompleted();
      break;
    default:
      break;
  }
}

void OnlineDominoesGamePlayManager::ShowDrawnTile(Player seat, const rules::Domino& tile) {
  // The drawn tile is last in the hand until the next sort, so a hand that grows from 7 to 8 tiles
  // puts it in slot 7, counted from 0.
  const int slot = static_cast<int>(match.State().Hand(seat).size()) - 1;
  presenter->MoveToHandSlot(tile, rules::SeatIndex(seat), slot, presenter->dominoAnimationSpeed);
  if (GameObject* object = presenter->TileObject(tile))
    TablePresenter::SetFaceUp(*object, IsOwnSeat(seat));
  ShowStock();
}

void OnlineDominoesGamePlayManager::OnPlayer1DominoButtonClick(int dominoNumber) {
  OnPlayerDominoButtonClick(Player::Player1, dominoNumber);
}

void OnlineDominoesGamePlayManager::OnPlayer2DominoButtonClick(int dominoNumber) {
  OnPlayerDominoButtonClick(Player::Player2, dominoNumber);
}

void OnlineDominoesGamePlayManager::OnPlayerDominoButtonClick(Player seat, int dominoNumber) {
  const auto& hand = match.State().Hand(seat);
  // Button numbers start at 1. Clicks outside the hand, for the other seat or out of turn are
  // ignored, which also covers an empty hand.
  if (dominoNumber < 1 || dominoNumber > static_cast<int>(hand.size()) || !IsOwnSeat(seat) ||
      match.State().turn != seat)
    return;
  const auto& slots =
      presenter->Refs().seats[static_cast<std::size_t>(rules::SeatIndex(seat))].slots;
  auto& tweens = GetEngine().Tweens();
  // A second click on the selected tile takes the selection back; a click on another tile replaces
  // it.
  const bool deselect = dominoNumber == movedForward;
  movedForward = deselect ? -1 : dominoNumber;
  // Every tile is sent to its slot position and only the chosen one is lifted. Going from tile 2
  // to tile 3 thus lowers tile 2 in the same pass that raises tile 3.
  for (std::size_t k = 0; k < hand.size() && k < slots.size(); ++k) {
    GameObject* tile = presenter->TileObject(hand[k]);
    GameObject* slot = slots[k].Get();
    if (tile == nullptr || !slot)
      continue;
    Vec3 to = slot->transform.localPosition;
    // The two seats are lifted in opposite vertical directions, 10 units up for Player1 and 10
    // down for Player2. The index k starts at 0, hence the added one.
    if (!deselect && static_cast<int>(k) + 1 == dominoNumber)
      to.y += seat == Player::Player1 ? kSelectionLift : -kSelectionLift;
    tweens.MoveLocal(*tile, to, kSelectionMove);
  }
  if (deselect) {
    if (positions != nullptr)
      positions->ResetGame();
  } else {
    DisplayConnectionTargets(dominoNumber);
  }
}

void OnlineDominoesGamePlayManager::DisplayConnectionTargets(int dominoNumber) {
  const auto own = OwnSeat();
  // The number is used only to confirm that a tile of the hand is selected; the targets themselves
  // depend on the board alone.
  if (positions == nullptr || !own || dominoNumber < 1 ||
      dominoNumber > static_cast<int>(match.State().Hand(ToPlayer(*own)).size()))
    return;
  positions->ShowTargetsPlain(match.State().board);
}

// Sends the selected tile to the chosen side. Nothing on the table changes yet: the placement
// happens when the message comes back through OnRoomCall.
void OnlineDominoesGamePlayManager::ConnectDominoRequest(const std::string& side) {
  const auto own = OwnSeat();
  if (!own || match.State().turn != ToPlayer(*own))
    return;
  // The choice of message below treats every seat but PLAYER1 as the second one, so other seats
  // must be turned away here.
  if (*own != Nickname::PLAYER1 && *own != Nickname::PLAYER2)
    return;
  if (!MayStillSendMove())
    return;
  NoteSentMove(ToPlayer(*own), side, movedForward);
  const RoomArgs args{RoomValue(side), RoomValue(static_cast<std::int32_t>(movedForward))};
  SendToRoom(*own == Nickname::PLAYER1 ? kRpcMove1 : kRpcMove2, args, RpcTarget::All);
}

bool OnlineDominoesGamePlayManager::MayStillSendMove() const {
  // A move already sent for this turn that fits will be placed on every device; a second
  // one (a press racing the countdown's automatic move) would only be refused everywhere.
  return !fittingMoveSentFor || *fittingMoveSentFor != match.State().turnSerial;
}

void OnlineDominoesGamePlayManager::NoteSentMove(Player seat, const std::string& side,
                                                 int dominoNumber) {
  // Only a fitting move is recorded. If one is sent at turn serial 12, further sends are held back
  // until the serial changes, while a move that does not fit leaves the player free to try again
  // in the same turn.
  if (match.MoveFits(seat, side, dominoNumber))
    fittingMoveSentFor = match.State().turnSerial;
}

void OnlineDominoesGamePlayManager::RPC_MovePayer1Dominoe(const std::string& side,
                                                          int dominoNumber) {
  const rules::PlacementResult placement = match.ApplyMove(Player::Player1, side, dominoNumber);
  // A refused move leaves table, countdown and selection untouched; ReceiveMove then notices the
  // unchanged serial and logs it.
  if (placement.placed)
    ApplyPlacement(placement);
}

void OnlineDominoesGamePlayManager::RPC_MovePayer2Dominoe(const std::string& side,
                                                          int dominoNumber) {
  const rules::PlacementResult placement = match.ApplyMove(Player::Player2, side, dominoNumber);
  if (placement.placed)
    ApplyPlacement(placement);
}

void OnlineDominoesGamePlayManager::ApplyPlacement(const rules::PlacementResult& p) {
  // Comes first because it stops all routines of this object, so a routine started further down is
  // not cut off.
  StopCountDown();
  if (positions != nullptr)
    positions->MoveMarker(p.geometry.arm, p.geometry.position);
  presenter->MoveToBoard(p.tile, p.geometry.position, p.geometry.rotation);
  presenter->CameraHandlerCoroutine(std::string(rules::CameraAlignment(p.geometry.arm)));
  // The hand has lost a tile, so it is sorted after 1 s to close the gap before the next turn can
  // begin at 2 s.
  Invoke("ArangeDominoes", kArangeAfterPlacement, [this] { ArangeDominoes(); });
  ResetGameAfterTurn();
  if (p.scored)
    host->PlayPointsSound();
  RefreshScore(p.seat);
  if (observer != nullptr)
    observer->OnPlace(p.seat, p.geometry.arm, p.pointsGained, match.State());
  // Exactly one follow-up is chosen, so a finished round or match does not also hand out another
  // turn.
  switch (p.end) {
    case rules::PlacementEnd::PlayOn:
      Invoke("GiveTurn", kGiveTurnAfterPlacement, [this] { GiveTurn(); });
      break;
    case rules::PlacementEnd::RoundOver:
      if (observer != nullptr)
        observer->OnRoundEnd(rules::RoundEndReason::EmptyHand);
      RoundCompleted();
      break;
    // No reset is scheduled on this path: the final table stays in place until the result is shown
    // 2 s later.
    case rules::PlacementEnd::MatchWon:
      Invoke("GameCompleted", kGameCompletedAfterWin, [this] { GameCompleted(); });
      break;
  }
}

void OnlineDominoesGamePlayManager::ResetGameAfterTurn() {
  movedForward = -1;
  if (positions != nullptr)
    positions->ResetGame();
}

void OnlineDominoesGamePlayManager::StopCountDown() {
  // Stops the waiting routine before its id is forgotten. Hiding the buttons also ends tile
  // selection for this turn.
  StopAllRoutines();
  countdown.reset();
  SetTileButtonsShown(false);
}

bool OnlineDominoesGamePlayManager::CountdownRunning() const {
  // The stored id alone is not enough, since a routine can have stopped while the id is still
  // kept.
  return countdown && GetEngine().IsRoutineRunning(*countdown);
}

Routine OnlineDominoesGamePlayManager::PlayerTurnCountDownCoroutine(std::uint64_t armedTurn) {
  // The wait runs on real time, so a change of game time scale does not lengthen or shorten the
  // turn.
  co_await WaitForSecondsRealtime(host->PlayMasterTimer());
  countdown.reset();
  // A countdown left over from a turn that has ended (a pass, a round end) does nothing.
  if (match.State().turnSerial != armedTurn || !match.State().turn ||
      !IsOwnSeat(*match.State().turn))
    co_return;
  // The time is up, so the player's buttons go before the automatic move is chosen.
  SetTileButtonsShown(false);
  CPUDecisionOnTurn();
}

void OnlineDominoesGamePlayManager::CPUDecisionOnTurn() {
  const auto& turn = match.State().turn;
  if (!turn || !IsOwnSeat(*turn))
    return;
  // Until the turn check has found a fitting tile (the seat is drawing) a move would be
  // refused everywhere; the automatic move waits for that check.
  const auto move = match.State().awaitingPlacement ? match.ChooseAutoMove() : std::nullopt;
  if (!move) {
    // Stores the turn's serial and not a plain flag, so a request left over from one turn cannot
    // trigger a move in a later one. TurnCheck compares it when the seat finds a fitting tile.
    autoMoveDue = match.State().turnSerial;
    return;
  }
  autoMoveDue.reset();
  // The player's own move may already be on its way when the time runs out; in that case no
  // automatic one is sent.
  if (!MayStillSendMove())
    return;
  movedForward = move->dominoNumber;
  NoteSentMove(*turn, std::string(rules::ToName(move->arm)), move->dominoNumber);
  const RoomArgs args{RoomValue(std::string(rules::ToName(move->arm))),
                      RoomValue(static_cast<std::int32_t>(move->dominoNumber))};
  SendToRoom(*turn == Player::Player1 ? kRpcMove1 : kRpcMove2, args, RpcTarget::All);
}

// ---- Round and match end ----------------------------------------------------------------

void OnlineDominoesGamePlayManager::RoundCompleted() {
  // Each device resets its own table after 1 s, but only the master shuffles, 2 s after the round
  // end. If the master's stock arrives before a slower device has reset,
  // RPC_SetAllPlayerDominoDeck does the reset early.
  Invoke("RoundReset", kRoundResetAfterRoundCompleted, [this] { RoundReset(); });
  if (room != nullptr && room->IsMasterClient())
    Invoke("GenerateRandomDominoesDeck", kDeckAfterRoundCompleted,
           [this] { GenerateRandomDominoesDeck(); });
}

void OnlineDominoesGamePlayManager::RoundReset() {
  // The reset can be asked for by the timer, by the shuffle or by the first stock message. The
  // rules accept it once per round, and the later calls return here without touching tiles already
  // in the new stock.
  if (!match.RoundReset())
    return;
  presenter->CameraHome();
  StopCountDown();
  movedForward = -1;
  if (positions != nullptr)
    positions->ResetGame();
  // Runs after the rules have been reset, so the tiles on the table and the stock count shown
  // below reflect the new round.
  presenter->GatherToStock(match.State().Dominoes);
  HideTurnSeatMarkers();
  ShowStock();
}

void OnlineDominoesGamePlayManager::HideTurnSeatMarkers() {
  for (int s = 0; s < 2; ++s) {
    auto icon = presenter->Refs().seats[static_cast<std::size_t>(s)].icon.lock();
    // Icon and marker are weak references, so a seat whose objects are gone is skipped.
    if (auto marker = icon ? icon->timerImage.lock() : nullptr)
      marker->SetActive(false);
  }
}

void OnlineDominoesGamePlayManager::ShowResult(const std::string& winner) {
  if (resultShown)
    return;
  // Set before the host is called, so a win and a departure at nearly the same time produce one
  // result.
  resultShown = true;
  if (observer != nullptr)
    observer->OnMatchEnd(winner, match.State().points);
  host->DisplayResult(winner);
}

void OnlineDominoesGamePlayManager::GameCompleted() {
  HideTurnSeatMarkers();
  const auto& winner = match.State().winner;
  // The winner is passed on as a seat name, the same form OpponentLeft uses with the room
  // nickname.
  if (host != nullptr && winner)
    ShowResult(std::string(ToName(ToNickname(*winner))));
}

void OnlineDominoesGamePlayManager::OpponentLeft() {
  // The match is over for this device: nothing of its flow may run on.
  StopCountDown();
  // Without a name this drops all pending steps, including turns, shuffles and a scheduled
  // GameCompleted.
  CancelInvoke();
  const auto own = OwnSeat();
  const std::string winner = room->OwnNickName();
  ShowResult(winner);
  if (seats == nullptr || !own)
    return;
  if (*own == Nickname::PLAYER1) {
    host->DisplayOpponentLeftTheGameMessage(seats->NameOf(Nickname::PLAYER2) + " left the game");
  } else if (*own == Nickname::PLAYER2) {
    host->DisplayOpponentLeftTheGameMessage(seats->NameOf(Nickname::PLAYER1) + " left the game");
  }
}

void OnlineDominoesGamePlayManager::ResetGame() {
  // Timers and routines go first, so that no delayed step of the old match acts on the cleared
  // state.
  CancelInvoke();
  StopAllRoutines();
  countdown.reset();
  autoMoveDue.reset();
  movedForward = -1;
  roomFullHandled = false;
  feePaid = false;
  resultShown = false;
  // The flags above are cleared even when Attach has not run; everything below needs the
  // presenter.
  if (!presenter)
    return;
  // The next room lays the table out anew for its own seat.
  if (layoutSeat && *layoutSeat != Nickname::PLAYER1)
    SetPosition("PLAYER1");
  // Cleared after SetPosition, which has just stored PLAYER1 as the layout seat.
  layoutSeat.reset();
  presenter->CameraHome();
  presenter->cameraFlag = false;
  presenter->SetCamera();
  // Must precede the button, gather and stock calls below, because they read the match state and
  // should see it empty.
  match.ResetGame();
  for (int s = 0; s < 2; ++s) {
    const SeatView& seat = presenter->Refs().seats[static_cast<std::size_t>(s)];
    presenter->ShowScore(s, 0);
    if (auto panel = seat.panel.lock())
      panel->SetActive(false);
    if (auto icon = seat.icon.lock())
      icon->Object().SetActive(false);
  }
  SetTileButtonsShown(false);
  if (positions != nullptr)
    positions->ResetGame();
  presenter->GatherToStock(match.State().Dominoes);
  HideTurnSeatMarkers();
  ShowStock();
}

// ---- Emoji ----------------------------------------------------------------------------------

void OnlineDominoesGamePlayManager::NetworkEmoji(int index) {
  if (room == nullptr)
    return;
  // The own nickname goes along because receivers compare it with the seat of the sender. The
  // message also returns to this device, which shows the emoji by the same path.
  SendToRoom(kNetworkEmojiRPC,
             {RoomValue(static_cast<std::int32_t>(index)), RoomValue(room->OwnNickName())},
             RpcTarget::All);
}

void OnlineDominoesGamePlayManager::NetworkEmojiRPC(int index, const std::string& pname) {
  if (!presenter)
    return;
  // Looks for the first seat icon bearing the sender's name and stops there; without a match
  // nothing is shown.
  for (const SeatView& seat : presenter->Refs().seats) {
    auto icon = seat.icon.lock();
    if (!icon || icon->nickName != pname)
      continue;
    if (auto emoji = icon->playerEmoji.lock())
      emoji->ShowEmoji(index);
    return;
  }
}

// ---- Seat layout --------------------------------------------------------------------------

void OnlineDominoesGamePlayManager::SetPosition(const std::string& nickName) {
  const auto seat = FromName<Nickname>(nickName);
  if (!seat || !presenter)
    return;
  // Remembered so that ResetGame knows whether the table has to be turned back to the PLAYER1
  // layout. An unknown name leaves both layout and memory as they were.
  layoutSeat = seat;
  seatLayout.Apply(presenter->Refs(), *seat);
}

// ---- Presentation -------------------------------------------------------------------------

void OnlineDominoesGamePlayManager::SetDominoesTexture() {
  presenter->SetDominoesTexture(match.State().Dominoes, host->Mode(), host->DominoSelected());
}

void OnlineDominoesGamePlayManager::ArangeDominoes() {
  // The rules reorder the hands first and the tiles are then laid out in that order. Both devices
  // do this, so a position sent in a move, say 3, means the same tile on each of them.
  match.ArangeDominoes();
  for (Player seat : rules::kAllPlayers) {
    const auto& hand = match.State().Hand(seat);
    if (!hand.empty())
      presenter->LayOutHand(hand, rules::SeatIndex(seat), {});
  }
}

void OnlineDominoesGamePlayManager::DisplayTurnImage() {
  const auto& turn = match.State().turn;
  // The turn marker is shown on both devices, but the countdown below starts only on the one whose
  // seat is on turn.
  presenter->DisplayTurnMarker(turn ? std::optional<int>(rules::SeatIndex(*turn)) : std::nullopt,
                               host->PlayMasterTimer());
  if (turn && IsOwnSeat(*turn)) {
    // An older countdown is stopped before its id is overwritten; afterwards it could no longer be
    // stopped by id.
    if (countdown)
      StopRoutine(*countdown);
    countdown = StartRoutine(PlayerTurnCountDownCoroutine(match.State().turnSerial));
  }
}

void OnlineDominoesGamePlayManager::OnCameraButtonClick() {
  presenter->OnCameraButtonClick();
}

bool OnlineDominoesGamePlayManager::TileButtonsShown() const {
  return presenter && presenter->TileButtonsShown();
}

void OnlineDominoesGamePlayManager::SetTileButtonsShown(bool shown) {
  if (!presenter)
    return;
  const auto own = OwnSeat();
  // With an unknown own seat the buttons are hidden whatever was asked, and the hand size passed
  // is 0.
  presenter->SetTileButtonsShown(shown && own.has_value(),
                                 own ? match.State().Hand(ToPlayer(*own)).size() : 0);
}

void OnlineDominoesGamePlayManager::SetTableShown(bool shown) {
  if (presenter)
    presenter->SetTableShown(shown);
}

void OnlineDominoesGamePlayManager::RefreshScore(Player seat) {
  presenter->ShowScore(rules::SeatIndex(seat), match.State().Points(seat));
}

void OnlineDominoesGamePlayManager::ShowStock() {
  presenter->ShowStockCount(static_cast<int>(match.State().DominoesDeck.size()));
}

}  // namespace quarzel::online
