#pragma once

#include <string>

namespace quarzel::online {

// What the online match reads and calls outside the room: stored settings, the cloud turn
// time, the wallet and the stake-match record, sound and vibration, and the online match
// screen. The app wires the real ones; tests and the simulator give their own.
class OnlineMatchHost {
 public:
  virtual ~OnlineMatchHost() = default;
  // Stored preferences, as stored.
  virtual std::string Mode() = 0;         // "Light" / "Dark"
  virtual int DominoSelected() = 0;       // 1 / 2
  virtual std::string Vibration() = 0;    // "On" / "Off"
  virtual int StoredWinningPoints() = 0;  // 50 / 100 / 150
  // GameManager.NumberOfPlayers, set when the room was created ("TwoPlayersGame").
  virtual std::string NumberOfPlayers() = 0;
  // The cloud game settings' playMasterTimer, in seconds.
  virtual float PlayMasterTimer() = 0;
  // The wallet: cached balance and the absolute balance write.
  virtual int Coins() = 0;
  virtual void AddCoins(int total) = 0;
  // The current stake-match record.
  virtual void SetMatchEntryFee(int fee) = 0;
  virtual void SetPlayWithBotorPlayer(const std::string& name) = 0;
  virtual void PlayPointsSound() = 0;
  virtual void Vibrate() = 0;
  // The online match screen.
  virtual void DisplayResult(const std::string& winner) = 0;
  virtual void DisplayOpponentLeftTheGameMessage(const std::string& text) = 0;
  virtual void HideRoomKeyPanel() = 0;
  virtual bool ResultPanelShowing() = 0;
};

}  // namespace quarzel::online
