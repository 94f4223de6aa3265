#pragma once

#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

// Another player's profile as the online match screen shows it (read from the cloud when
// a seat icon is pressed).
struct OnlineProfile {
  std::string userName;
  std::string email;
  int totalGamesPlayed = 0;
  int wins = 0;
};

// What the online match screen shows on the online table's word. Winners are seat names
// ("PLAYER1" .. "PLAYER4").
class OnlineMatchScreenSink {
 public:
  virtual ~OnlineMatchScreenSink() = default;
  // The match ended, or the opponents left.
  virtual void DisplayResult(const std::string& winner) = 0;
  virtual void DisplayOpponentLeftTheGameMessage(const std::string& text) = 0;
  virtual void DisplayNoRecordFoundMessage(const std::string& text) = 0;
  virtual bool ResultPanelShowing() const = 0;
  // The room-key panel, shown to the first player of a private room.
  virtual void ShowRoomKeyPanel(const std::string& key) = 0;
  virtual void HideRoomKeyPanel() = 0;
  // A seat's name and picture in the result panel (seat 0..3); a null picture keeps it.
  // By value: an overrider keeps the picture.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) = 0;
  // A seat's profile: its picture first, then the record once the cloud has answered.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void SetProfileAvatarImage(PicturePtr picture) = 0;
  virtual void DisplayUserProfile(const OnlineProfile& user) = 0;
};

// The online match as its screen drives it: the online match manager's ResetGame, the
// board positions' ResetGame, the seats' match points, the winner's highlight colour and
// this device's seat name in the room.
class OnlineMatchPort {
 public:
  virtual ~OnlineMatchPort() = default;
  virtual void ResetGame() = 0;
  virtual void ResetBoardPositions() = 0;
  // Seats of the match being played (2 online).
  virtual int NumberOfPlayers() const = 0;
  // Match points of seat 1..4.
  virtual int MatchPoints(int seat) const = 0;
  virtual Color HighlightColor() const = 0;
  // "PLAYER1" .. "PLAYER4" once this device has claimed a seat, else empty.
  virtual std::string OwnNickName() const = 0;
  // The screen registers itself while it exists; null unregisters.
  virtual void SetScreenSink(OnlineMatchScreenSink* sink) = 0;
};

// Used until the online table is wired in: no match, so no result ever comes.
class NoOnlineMatch : public OnlineMatchPort {
 public:
  void ResetGame() override {}
  void ResetBoardPositions() override {}
  int NumberOfPlayers() const override { return 2; }
  int MatchPoints(int) const override { return 0; }
  Color HighlightColor() const override { return Color{255, 214, 64, 255}; }
  std::string OwnNickName() const override { return {}; }
  void SetScreenSink(OnlineMatchScreenSink*) override {}
};

}  // namespace quarzel
