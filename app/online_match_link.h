#pragma once

#include <memory>
#include <string>

#include "app/screens/online_match_port.h"
#include "online/match/online_match_host.h"
#include "online/match/online_table.h"
#include "online/seats/seats_host.h"
#include "platform/engine/event.h"

namespace quarzel {

class Engine;
class OfflineDominoesGamePlayManager;
struct AppServices;

namespace online {
class NetworkMatchRoom;
}

// Joins the online match to the shell: builds the persistent online table once over the
// room NetworkManager is in, hands it the room's calls, claims this device's seat when
// its player object is created, shows the table while the online match screen is
// active, and passes the match's screen calls to the screen that registered. The match
// reads the stored preferences, the cloud turn time, the wallet and the match record, the
// sound, vibration and the back end's avatars through it. Must outlive the engine.
class OnlineMatchLink : public online::OnlineMatchHost,
                        public online::SeatsHost,
                        public OnlineMatchPort {
 public:
  // The turn time while no usable cloud game settings have been read.
  static constexpr float kDefaultPlayMasterTimer = 15;

  explicit OnlineMatchLink(AppServices& services);
  ~OnlineMatchLink() override;
  OnlineMatchLink(const OnlineMatchLink&) = delete;
  OnlineMatchLink& operator=(const OnlineMatchLink&) = delete;

  // After the room connection is built (needs NetworkManager) and the first scene has
  // made the screens. The offline table, when there is one, is put away while the online
  // one shows: one world camera draws at a time.
  void Build(Engine& engine, OfflineDominoesGamePlayManager* offlineTable);
  const online::OnlineTable& Table() const { return table; }
  // Shows or puts away the online table (the online match screen's view does this).
  void ShowTable(bool shown);

  // OnlineMatchHost
  std::string Mode() override;
  int DominoSelected() override;
  std::string Vibration() override;
  int StoredWinningPoints() override;
  std::string NumberOfPlayers() override;
  float PlayMasterTimer() override;
  int Coins() override;
  void AddCoins(int total) override;
  void SetMatchEntryFee(int fee) override;
  void SetPlayWithBotorPlayer(const std::string& name) override;
  void PlayPointsSound() override;
  void Vibrate() override;
  void DisplayResult(const std::string& winner) override;
  void DisplayOpponentLeftTheGameMessage(const std::string& text) override;
  void HideRoomKeyPanel() override;
  bool ResultPanelShowing() override;

  // SeatsHost
  std::string Username() override;
  std::string UserId() override;
  std::string RoomKey() override;
  void SetRoomKey(const std::string& key) override;
  std::string RoomType() override;
  void ShowRoomKeyPanel(const std::string& key) override;
  void SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) override;
  void GetAvatarPicture(const std::string& userId,
                        std::function<void(PicturePtr)> completion) override;
  void DisplayNoRecordFoundMessage(const std::string& text) override;
  void ShowPlayerProfile(const std::string& userId, PicturePtr picture) override;

  // OnlineMatchPort
  void ResetGame() override;
  void ResetBoardPositions() override;
  int NumberOfPlayers() const override;
  int MatchPoints(int seat) const override;
  Color HighlightColor() const override;
  std::string OwnNickName() const override;
  void SetScreenSink(OnlineMatchScreenSink* value) override { sink = value; }

 private:
  AppServices& services;
  std::unique_ptr<online::NetworkMatchRoom> room;
  online::OnlineTable table;
  OfflineDominoesGamePlayManager* offline = nullptr;
  OnlineMatchScreenSink* sink = nullptr;
  Subscription objectCreated;
  Subscription roomJoined;
  // The room joined last has had this device's player object started.
  bool playerStarted = false;
};

}  // namespace quarzel
