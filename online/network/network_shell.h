#pragma once

#include <string>

namespace quarzel {

// What the network manager needs from the app: the stored region and room key, the
// wallet's balance and match record, and the screens it tells about the connection and
// the rooms.
class NetworkShell {
 public:
  virtual ~NetworkShell() = default;
  virtual std::string StoredRegion() const = 0;
  virtual void StoreRegion(const std::string& region) = 0;
  virtual std::string StoredRoomKey() const = 0;
  virtual void StoreRoomKey(const std::string& key) = 0;
  virtual void ShowLoadingScreen() = 0;
  virtual void HideLoadingScreen() = 0;
  // The settings screen's region marks follow the stored region.
  virtual void RefreshRegionMarks() = 0;
  // The online match screen's notice of a lost connection.
  virtual void NotifyDisconnected() = 0;
  // The wallet's cached balance.
  virtual int Coins() const = 0;
  // The entry fee of the wallet's current stake-match record.
  virtual void SetMatchEntryFee(int fee) = 0;
  // The online lobby's error message.
  virtual void ShowLobbyError(const std::string& text) = 0;
  // The confirmation before a private room is joined.
  virtual void OpenJoinConfirmation(const std::string& roomKey, int fee) = 0;
  // The match scene is loaded: the online match screen as the only screen.
  virtual void ShowOnlineMatchScreen() = 0;
};

}  // namespace quarzel
