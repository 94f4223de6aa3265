/*
 * Plays the app for the manager and the lobby in unit tests: calls are counted or their values
 * kept in public fields, and the getters answer from such fields. A test sets a field to choose
 * what the app reports and reads it to see what was stored or shown. The two classes share no
 * state, so coins set on one are not seen through the other.
 */
#pragma once

#include <string>
#include <vector>

#include "online/lobby/lobby_shell.h"
#include "online/network/network_shell.h"

namespace quarzel::testing {

// Records what the network manager asks of the app.
class RecordingShell : public NetworkShell {
 public:
  std::string stored;
  // Counted apart from the value, so that storing the same region twice still shows.
  int stores = 0;
  int loadingShown = 0;
  int loadingHidden = 0;
  int marksRefreshed = 0;
  int disconnectNotices = 0;

  std::string StoredRegion() const override { return stored; }
  void StoreRegion(const std::string& region) override {
    stored = region;
    ++stores;
  }
  void ShowLoadingScreen() override { ++loadingShown; }
  void HideLoadingScreen() override { ++loadingHidden; }
  void RefreshRegionMarks() override { ++marksRefreshed; }
  void NotifyDisconnected() override { ++disconnectNotices; }
  std::string StoredRoomKey() const override { return roomKey; }
  void StoreRoomKey(const std::string& key) override { roomKey = key; }
  int Coins() const override { return coins; }
  void SetMatchEntryFee(int fee) override { matchEntryFee = fee; }
  void ShowLobbyError(const std::string& text) override { errors.push_back(text); }
  void OpenJoinConfirmation(const std::string& key, int fee) override {
    // Key and fee in one string, such as "Den 20".
    confirmations.push_back(key + " " + std::to_string(fee));
  }
  void ShowOnlineMatchScreen() override { ++matchScreens; }

  std::string roomKey;
  int coins = 0;
  // Starts at -1 so that a fee of 0 can be told from no fee set.
  int matchEntryFee = -1;
  // Kept in the order shown, so a test can check the latest text or that there were no others.
  std::vector<std::string> errors;
  std::vector<std::string> confirmations;
  int matchScreens = 0;
};

// Records what the lobby's rows and panels ask of the app.
class RecordingLobby : public LobbyShell {
 public:
  int Coins() const override { return coins; }
  void SetMatchEntryFee(int fee) override { matchEntryFee = fee; }
  int StoredWinningPoints() const override { return winningPoints; }
  void StoreWinningPoints(int points) override { winningPoints = points; }
  void ShowLobbyError(const std::string& text) override { errors.push_back(text); }
  void HideLobbyMessage() override { ++messagesHidden; }
  void ShowBannerAd() override { ++banners; }
  void ShowLoadingScreen() override { ++loadingShown; }
  void ButtonSound() override { ++sounds; }

  int coins = 0;
  int matchEntryFee = -1;
  // StoredWinningPoints answers 100 until another value is stored.
  int winningPoints = 100;
  std::vector<std::string> errors;
  int messagesHidden = 0;
  int banners = 0;
  int loadingShown = 0;
  int sounds = 0;
};

}  // namespace quarzel::testing
