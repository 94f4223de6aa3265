#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/presentation/table_presenter.h"
#include "online/match/match_room.h"
#include "online/match/online_match_host.h"
#include "online/match/online_match_observer.h"
#include "online/match/online_match_rules.h"
#include "online/match/rejection_log.h"
#include "online/match/seat_layout.h"
#include "online/seats/nickname.h"
#include "online/seats/seat_table.h"
#include "platform/engine/behaviour.h"

namespace quarzel {
class DominoPositionsManager;
}

namespace quarzel::online {

// Plays an online match between the two seats of a room: every device runs the same
// rules from the same messages. Only the master client shuffles (it sends the stock tile
// by tile); each placement travels to every device and is applied in the room's order.
// A received call is applied only when the service's sender stamp allows it: deal and
// start messages from the master client, a seat's moves from the device holding that
// seat during its turn, emoji from the seat they name; anything else is ignored and
// logged once.
class OnlineDominoesGamePlayManager : public Behaviour {
 public:
  // Wiring, done once by the app (or a test) before the first match.
  void Attach(TableRefs refs, DominoPositionsManager* positions, MatchRoom* room,
              OnlineMatchHost* host, const SeatTable* seats);
  void SetObserver(OnlineMatchObserver* matchObserver) { observer = matchObserver; }
  RejectionLog& Rejections() { return rejections; }

  // The start animation object (trigger "startanimation"); optional.
  std::weak_ptr<GameObject> startanimation;
  // 1-based position of this device's selected tile; -1 for none.
  int movedForward = -1;

  // A call addressed to the match view (kMatchViewId), as the room delivered it.
  void OnRoomCall(const RoomCall& call);

  // Match start.
  void letsStartgame();
  void StartGame();
  void StartAnimationrun();
  void RPC_StartGame(const std::string& gameType, int winningPoints);
  // Shuffle and deal.
  void GenerateRandomDominoesDeck();
  void RPC_SetAllPlayerDominoDeck(int randomNumber);
  void RPC_DistributeDominoesAndStartGame();
  // Turns.
  void MoveFirstDominoe();
  void GiveTurn();
  void CheckIfPlayer1NeedsDominoe();
  void CheckIfPlayer2NeedsDominoe();
  bool CheckDeadEnd() const;
  void OnPlayer1DominoButtonClick(int dominoNumber);
  void OnPlayer2DominoButtonClick(int dominoNumber);
  void DisplayConnectionTargets(int dominoNumber);
  void ConnectDominoRequest(const std::string& side);
  void RPC_MovePayer1Dominoe(const std::string& side, int dominoNumber);
  void RPC_MovePayer2Dominoe(const std::string& side, int dominoNumber);
  void ResetGameAfterTurn();
  void StopCountDown();
  void CPUDecisionOnTurn();
  // Round and match end.
  void RoundCompleted();
  void RoundReset();
  void GameCompleted();
  void ResetGame();
  // Emoji.
  void NetworkEmoji(int index);
  void NetworkEmojiRPC(int index, const std::string& pname);
  // Seat layout for the local seat.
  void SetPosition(const std::string& nickName);
  // Presentation.
  void SetDominoesTexture();
  void ArangeDominoes();
  void DisplayTurnImage();
  void OnCameraButtonClick();

  const OnlineMatchRules& Match() const { return match; }
  // A prepared position (tests and tools); the flow goes on from it.
  void LoadMatchState(OnlineMatchState state) { match.LoadState(std::move(state)); }
  // The master's shuffle draws from this source instead of the engine's (seeded tools,
  // prepared deals in tests); uniform in [low, high].
  void SetShuffleSource(rules::RandomRange source) { shuffleSource = std::move(source); }
  TablePresenter* Presenter() { return presenter.get(); }
  std::optional<Nickname> OwnSeat() const;
  bool TileButtonsShown() const;
  // The countdown of this device's turn is waiting.
  bool CountdownRunning() const;
  void SetTableShown(bool shown);

 protected:
  void Update() override;
  // Out of a room nothing here changes from one frame to the next.
  bool NeedsFrames() const override;

 private:
  void RoomFull();
  void OpponentLeft();
  void PayEntryFee();
  void SetOpponentName();
  void SendToRoom(const std::string& method, RoomArgs args, RpcTarget target);
  bool FromMaster(const RoomCall& call, const char* method);
  void ReceiveMove(const RoomCall& call, rules::Player seat);
  void CatchUp(rules::Player seat);
  void TurnCheck(rules::Player seat);
  void ApplyPlacement(const rules::PlacementResult& placement);
  void OnPlayerDominoButtonClick(rules::Player seat, int dominoNumber);
  void DealVisuals();
  void ShowDrawnTile(rules::Player seat, const rules::Domino& tile);
  void SetTileButtonsShown(bool shown);
  void RefreshScore(rules::Player seat);
  void HideTurnSeatMarkers();
  void ShowStock();
  void ShowResult(const std::string& winner);
  Routine PlayerTurnCountDownCoroutine(std::uint64_t armedTurn);
  bool IsOwnSeat(rules::Player seat) const;
  bool MayStillSendMove() const;
  void NoteSentMove(rules::Player seat, const std::string& side, int dominoNumber);

  OnlineMatchRules match;
  std::unique_ptr<TablePresenter> presenter;
  DominoPositionsManager* positions = nullptr;
  MatchRoom* room = nullptr;
  OnlineMatchHost* host = nullptr;
  const SeatTable* seats = nullptr;
  OnlineMatchObserver* observer = nullptr;
  RejectionLog rejections;
  // Local seat the table is laid out for.
  std::optional<Nickname> layoutSeat;
  SeatLayout seatLayout;
  // Per match: the room-full step ran, the fee was paid, a result was shown.
  bool roomFullHandled = false;
  bool feePaid = false;
  bool resultShown = false;
  std::optional<RoutineId> countdown;
  rules::RandomRange shuffleSource;
  // The countdown ran out while no tile fitted (the seat was drawing): the automatic move
  // is made as soon as this turn finds a fitting tile.
  std::optional<std::uint64_t> autoMoveDue;
  // The turn for which this device has sent a move that will be placed.
  std::optional<std::uint64_t> fittingMoveSentFor;
};

}  // namespace quarzel::online
