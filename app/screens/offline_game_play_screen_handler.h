#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/screens/offline_match_port.h"
#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;
class Text;

// One row of a result panel.
class ResultPlayer {
 public:
  std::weak_ptr<GameObject> row;
  std::weak_ptr<GameObject> avatarImage;
  std::weak_ptr<GameObject> playerNameText;
  std::weak_ptr<GameObject> scoreText;
  std::weak_ptr<GameObject> winnerImage;

  void SetPlayerResult(PicturePtr picture, const std::string& name, const std::string& score);
  Text* Score() const;
};

// The screen over a running offline match: the start 3 seconds after it opens, leaving
// with the pause, the result panel, the statistics and the master-mode settlement.
class OfflineGamePlayScreenHandler : public ScreenHandler, public OfflineMatchResultSink {
 public:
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
  static constexpr int kMaxStatisticsAttempts = 5;
  int StatisticsSendsGivenUp() const { return sendsGivenUp; }

  std::weak_ptr<GameObject> LeaveGamePanel;
  std::weak_ptr<GameObject> startGameAnimation;
  std::weak_ptr<GameObject> ResultPanel;
  std::array<ResultPlayer, 4> players;
  std::weak_ptr<GameObject> WinningText;
  std::weak_ptr<GameObject> winningMedal;
  bool endDueToTime = false;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  enum class Counter { GamesPlayed, Wins };
  void SendCount(Counter counter, int attempt);
  void SetWinningText(const std::string& text);
  void ShowStakes();
  int SeatCount() const;
  bool MasterMode() const;
  int sendsGivenUp = 0;
};

}  // namespace quarzel
