#pragma once

#include <memory>
#include <string>

#include "app/screens/match_statistics.h"
#include "app/screens/online_match_port.h"
#include "app/screens/result_panel_view.h"
#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"
#include "app/ui/profile_card.h"

namespace quarzel {

class Engine;
class GameObject;

// The screen over a running online match, drawn over the online table: the leave button
// and, until the room is full, a small banner with the room's name and player count; the
// leave panel and the leave sequence; the result panel with the prize, the earned coins,
// the statistics and the match record; the room-key panel and its share; another
// player's profile; the connection-lost, opponent-left and no-record messages.
class OnlineGamePlayScreenHandler : public ScreenHandler, public OnlineMatchScreenSink {
 public:
  static constexpr double kConnectionLostSeconds = 5.0;
  static constexpr double kOpponentLeftSeconds = 5.0;
  static constexpr double kNoRecordSeconds = 2.0;
  // A leave the room service has not confirmed by then ends the connection instead (the
  // room goes with it), so the player is never held on the screen.
  static constexpr double kLeaveConfirmSeconds = 10.0;
  static constexpr const char* kRoomKeySubject = "ROOM KEY: ";
  static constexpr const char* kEarnedCoinsNotSaved =
      "Your coins were added, but your total winnings could not be saved";

  OnlineGamePlayScreenHandler();

  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnLeaveGameButtonClick();
  void OnYesButtonClick();
  void OnNoButtonClick();
  void OnHomeButtonClick();
  void OnShareKeyButtonClick();
  // The room connection dropped.
  void OnDisconnected();
  void OnCloseProfilePanelButtonClick();
  void OnAvatarButtonClick();
  void OnCloseAvatarPanelButtonClick();
  void DisplayConnectionLostMessage(const std::string& text);
  void HideMessage();
  void UpdateGamesPlayed();
  void UpdateWins();
  void UpdateToalEarnedCoins(int prize);

  // OnlineMatchScreenSink
  void DisplayResult(const std::string& winner) override;
  void DisplayOpponentLeftTheGameMessage(const std::string& text) override;
  void DisplayNoRecordFoundMessage(const std::string& text) override;
  bool ResultPanelShowing() const override;
  void ShowRoomKeyPanel(const std::string& key) override;
  void HideRoomKeyPanel() override;
  void SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) override;
  void SetProfileAvatarImage(PicturePtr picture) override;
  void DisplayUserProfile(const OnlineProfile& user) override;

  MessagePanel& Messages() { return messages; }
  const ui::ProfileCard& Profile() const { return profileCard; }
  // Cloud writes given up on (statistics and earned coins together).
  int CloudSendsGivenUp() const { return statistics.SendsGivenUp(); }
  bool Leaving() const { return leaving; }

  std::weak_ptr<GameObject> LeaveGamePanel;
  std::weak_ptr<GameObject> RoomKeyPanel;
  std::weak_ptr<GameObject> roomKeyText;
  std::weak_ptr<GameObject> shareNoticeText;
  std::weak_ptr<GameObject> ProfilePanel;
  std::weak_ptr<GameObject> ResultPanel;
  ResultRows players;
  std::weak_ptr<GameObject> CongratsMessage;
  std::weak_ptr<GameObject> winningMedal;
  // The prize being added to the earned-coins total.
  int Coins = 0;
  std::weak_ptr<GameObject> waitingBanner;
  std::weak_ptr<GameObject> roomNameText;
  std::weak_ptr<GameObject> playersText;
  PicturePtr connectionLostSprite;
  PicturePtr leftGameSprite;
  PicturePtr noRecordSprite;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  Routine LeaveSequence();
  void StartLeaveSequence();
  OnlineMatchPort* Match() const;
  bool InRoom() const;

  ResultPanelView resultView;
  ui::ProfileCard profileCard;
  MessagePanel messages;
  MatchStatistics statistics;
  bool leaving = false;
  // One settlement per match: a second result (a timer of the match that fires after a
  // connection loss has already ended it) changes nothing.
  bool resultShown = false;
};

}  // namespace quarzel
