#pragma once

#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

// What the offline match reads and calls outside the match engine: stored settings,
// master mode and its turn time, the match screen, sound and vibration. The app wires
// the real ones; tests and the simulator give their own.
class OfflineMatchHost {
 public:
  virtual ~OfflineMatchHost() = default;
  // Stored preferences, as stored (enum names, numbers).
  virtual std::string Mode() = 0;            // "Light" / "Dark"
  virtual int DominoSelected() = 0;          // 1 / 2
  virtual std::string DifficultyMode() = 0;  // "Easy" / "Medium" / "Hard"
  virtual std::string Vibration() = 0;       // "On" / "Off"
  virtual int WinningPoints() = 0;           // 50 / 100 / 150
  virtual std::string Username() = 0;        // empty when signed out
  // The picture shown as the player's avatar on the main screen; null for the default.
  virtual PicturePtr PlayerAvatar() = 0;
  virtual bool IsMasterModePlaying() = 0;
  // The master-mode turn time of the cloud game settings, in seconds.
  virtual float PlayerTimeOut() = 0;
  virtual void PlayPointsSound() = 0;
  virtual void Vibrate() = 0;
  // The match screen.
  virtual void SetEndDueToTime(bool value) = 0;
  virtual void DisplayResult(const std::string& winner) = 0;
  // A seat's entry in the result panel (seat 0..3); a null picture leaves it as it is.
  virtual void SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) = 0;
};

}  // namespace quarzel
