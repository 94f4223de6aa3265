#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/presentation/table_presenter.h"
#include "engine/rules/dominoes_match.h"
#include "engine/rules/master_countdown.h"
#include "engine/turn_flow/offline_match_host.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

class DominoPositionsManager;

// Plays an offline match on the table: the rules' state machine driven by timed calls
// by name, the per-frame master countdown, and the presentation of every step.
// One instance for the life of the app.
class OfflineDominoesGamePlayManager : public Behaviour {
 public:
  static OfflineDominoesGamePlayManager* Instance();

  // Wiring, done once by the app (or a test) before the first match.
  void Attach(TableRefs refs, DominoPositionsManager* positions, OfflineMatchHost* host);

  // Scene configuration.
  std::string player2Name = "Robo Rita";
  std::string player3Name = "Copper";
  std::string player4Name = "Gizmo";
  PicturePtr defaultAvatarTexture;
  PicturePtr player2Image;
  PicturePtr player3Image;
  PicturePtr player4Image;

  // Match flow.
  void StartGame();
  void StartGameOnRoundComplete();
  void MoveFirstDominoe();
  void GiveTurn();
  void CheckIfPlayer1NeedsDominoe();
  void OnDominoButtonClick(int dominoNumber);
  void ConnectDominoRequest(const std::string& side);
  void ResetGameAfterTurn();
  void CPUDecisionOnTurn();
  void CPUDecisionOnTurnMaster();
  void RoundCompleted();
  void RoundReset();
  void GameCompleted();
  void ResetGame();

  // Presentation.
  void SetDominoesTexture();
  void SetupPlayerNamesPicture();
  void SetPlayerNames();
  void ArangeDominoes();
  void DisplayTurnImage();
  void timerImagColor();
  void TurnOfAnimations(int val);
  void DisplayConnectionTargets(int dominoNumber);
  void OnCameraButtonClick();
  void SetCamera();

  const rules::DominoesMatch& Match() const { return match; }
  const rules::MasterCountdown& Countdown() const { return countdown; }
  TablePresenter* Presenter() { return presenter.get(); }
  // The names each seat shows (label without " :").
  const std::array<std::string, 4>& SeatNames() const { return seatNames; }
  bool TileButtonsShown() const;
  // The seats, tiles and controls show only while a match is on.
  void SetTableShown(bool shown);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  // The master-mode countdown counts down on frames; otherwise the table moves only by
  // timed calls and animations.
  bool NeedsFrames() const override { return Master() && countdown.isTimerRunning; }
  // Its end is a moment of the match (a found move is made, the person's time is up), so a
  // fast-forwarded clock lands on it whatever else the table has due in between.
  std::optional<double> SecondsToUpdateDue() const override;

 private:
  void HandOver(double delay);
  void ShowCountdown();
  void DimUnfittingTiles();
  void AnnounceRoundEnd();
  std::string SeatName(rules::Player seat) const;
  std::string ScoreLine() const;
  void DealVisuals();
  void ShowSeats(int seats);
  void ApplyPlacement(const rules::PlacementResult& placement);
  void AfterComputerStep(const rules::TurnResult& result);
  void ShowComputerDraw(const rules::TurnResult& result);
  void ShowDrawnTile(rules::Player seat, const rules::Domino& tile);
  void RefreshScore(rules::Player seat);
  void RefreshAllScores();
  void SetTileButtonsShown(bool shown);
  void SetSeatName(int seatIndex, const std::string& name, bool setLabel);
  void SetSeatPicture(int seatIndex, PicturePtr picture);
  void ShowStock();
  rules::RandomRange Random();
  float PlayerTimeOut() const;
  bool Master() const;

  rules::DominoesMatch match;
  rules::MasterCountdown countdown;
  std::unique_ptr<TablePresenter> presenter;
  DominoPositionsManager* positions = nullptr;
  OfflineMatchHost* host = nullptr;
  std::array<std::string, 4> seatNames;
};

}  // namespace quarzel
