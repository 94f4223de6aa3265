#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/screens/match_statistics.h"
#include "app/screens/offline_match_port.h"
#include "app/screens/result_player.h"
#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The screen over a running offline match: the start 3 seconds after it opens, leaving
// with the pause, the result panel, the statistics and the master-mode settlement.
class OfflineGamePlayScreenHandler : public ScreenHandler, public OfflineMatchResultSink {
 public:
  OfflineGamePlayScreenHandler();

  static GameObject& Build(Engine& engine, GameObject& canvas);

  void startgame();
  void OnLeaveGameButtonClick();
  void PauseGame();
  void OnYesButtonClick();
  void OnNoButtonClick();
  void DisplayResult(const std::string& winner) override;
  void SetEndDueToTime(bool value) override { endDueToTime = value; }
  void SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) override;
  void UpdateGamesPlayed();
  void UpdateWins();
  void OnHomeButtonClick();

  // Statistics sends stop after this many answers in a row that are errors.
  static constexpr int kMaxStatisticsAttempts = MatchStatistics::kMaxAttempts;
  int StatisticsSendsGivenUp() const { return statistics.SendsGivenUp(); }

  std::weak_ptr<GameObject> LeaveGamePanel;
  std::weak_ptr<GameObject> startGameAnimation;
  std::weak_ptr<GameObject> ResultPanel;
  ResultRows players;
  std::weak_ptr<GameObject> WinningText;
  std::weak_ptr<GameObject> winningMedal;
  bool endDueToTime = false;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void SetWinningText(const std::string& text);
  void ShowStakes();
  int SeatCount() const;
  bool MasterMode() const;
  MatchStatistics statistics;
};

}  // namespace quarzel
