#pragma once

#include <optional>
#include <string>

#include "app/screens/offline_match_port.h"
#include "engine/turn_flow/offline_match_host.h"

namespace quarzel {

class Engine;
class OfflineDominoesGamePlayManager;
struct AppServices;

// Joins the offline match engine and the shell: the match reads the stored preferences,
// master mode and the sounds through it, and the match screen drives the match and hears
// its result through it.
class OfflineMatchLink : public OfflineMatchHost, public OfflineMatchPort {
 public:
  explicit OfflineMatchLink(AppServices& services) : services(services) {}

  // Builds the persistent table once, after the first scene has made GameManager.
  void Build(Engine& engine);
  OfflineDominoesGamePlayManager* Manager() const { return manager; }

  // Per-run tile theme and style (`quarzel --match ... --theme --style`), not stored.
  std::optional<std::string> modeOverride;
  std::optional<int> styleOverride;
  // The turn time while no usable cloud game settings have been read.
  float playMasterTimer = 15;

  // OfflineMatchHost
  std::string Mode() override;
  int DominoSelected() override;
  std::string DifficultyMode() override;
  std::string Vibration() override;
  int WinningPoints() override;
  std::string Username() override;
  PicturePtr PlayerAvatar() override;
  bool IsMasterModePlaying() override;
  float PlayerTimeOut() override;
  void PlayPointsSound() override;
  void Vibrate() override;
  void SetEndDueToTime(bool value) override;
  void DisplayResult(const std::string& winner) override;
  void SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) override;

  // OfflineMatchPort
  void StartGame() override;
  void ResetGame() override;
  void ResetBoardPositions() override;
  int MatchPoints(int seat) const override;
  Color HighlightColor() const override;
  void SetResultSink(OfflineMatchResultSink* value) override { sink = value; }

 private:
  AppServices& services;
  OfflineDominoesGamePlayManager* manager = nullptr;
  OfflineMatchResultSink* sink = nullptr;
};

}  // namespace quarzel
