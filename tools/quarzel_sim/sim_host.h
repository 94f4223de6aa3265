#pragma once

#include <optional>
#include <string>

#include "engine/turn_flow/offline_match_host.h"

namespace quarzel::sim {

// The settings and match screen the simulated table sees: fixed preferences, the chosen
// winning points and master mode, and a record of what the match reported.
class SimHost : public OfflineMatchHost {
 public:
  SimHost(int winningPoints, bool master, float turnTime)
      : winningPoints(winningPoints), master(master), turnTime(turnTime) {}

  // Forgets what the previous match reported.
  void ClearReports();
  const std::optional<std::string>& Result() const { return result; }
  int ResultCount() const { return resultCount; }
  bool EndDueToTime() const { return endDueToTime; }
  int PointsSounds() const { return pointsSounds; }

  std::string Mode() override { return "Light"; }
  int DominoSelected() override { return 1; }
  std::string DifficultyMode() override { return "Easy"; }
  std::string Vibration() override { return "Off"; }
  int WinningPoints() override { return winningPoints; }
  std::string Username() override { return ""; }
  PicturePtr PlayerAvatar() override { return nullptr; }
  bool IsMasterModePlaying() override { return master; }
  float PlayerTimeOut() override { return turnTime; }
  void PlayPointsSound() override { ++pointsSounds; }
  void Vibrate() override {}
  void SetEndDueToTime(bool value) override { endDueToTime = value; }
  void DisplayResult(const std::string& winner) override;
  void SetResultEntry(int, const std::string&, PicturePtr) override {}

 private:
  int winningPoints;
  bool master;
  float turnTime;
  std::optional<std::string> result;
  int resultCount = 0;
  bool endDueToTime = false;
  int pointsSounds = 0;
};

}  // namespace quarzel::sim
