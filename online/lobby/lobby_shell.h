#pragma once

#include <string>

namespace quarzel {

// What the lobby's rows and panels need from the app: the wallet, the stored winning
// points, the lobby's message, the banner, the busy overlay and the button sound.
class LobbyShell {
 public:
  virtual ~LobbyShell() = default;
  virtual int Coins() const = 0;
  // The entry fee of the wallet's current stake-match record.
  virtual void SetMatchEntryFee(int fee) = 0;
  virtual int StoredWinningPoints() const = 0;
  virtual void StoreWinningPoints(int points) = 0;
  virtual void ShowLobbyError(const std::string& text) = 0;
  virtual void HideLobbyMessage() = 0;
  virtual void ShowBannerAd() = 0;
  virtual void ShowLoadingScreen() = 0;
  virtual void ButtonSound() = 0;
};

}  // namespace quarzel
