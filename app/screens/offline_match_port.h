#pragma once

#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

// What the offline match screen reports into: the match manager calls these when a
// match ends (DisplayResult with a Player name) and when a master turn timer ran out
// on seat 1 (endDueToTime, set before the result).
class OfflineMatchResultSink {
 public:
  virtual ~OfflineMatchResultSink() = default;
  virtual void DisplayResult(const std::string& winner) = 0;
  virtual void SetEndDueToTime(bool value) = 0;
  // A seat's name and picture in the result panel (seat 0..3); a null picture keeps it.
  // By value: an overrider keeps the picture.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void SetResultEntry(int /*seatIndex*/, const std::string& /*name*/, PicturePtr) {}
};

// The offline match as its screen drives it: OfflineDominoesGamePlayManager's StartGame
// and ResetGame, DominoPositionsManager's ResetGame, the seats' match points and the
// highlight colour of the winner's score.
class OfflineMatchPort {
 public:
  virtual ~OfflineMatchPort() = default;
  virtual void StartGame() = 0;
  virtual void ResetGame() = 0;
  virtual void ResetBoardPositions() = 0;
  // Match points of seat 1..4.
  virtual int MatchPoints(int seat) const = 0;
  virtual Color HighlightColor() const = 0;
  // The screen registers itself once; null unregisters.
  virtual void SetResultSink(OfflineMatchResultSink* sink) = 0;
};

// Used until the match manager is wired in: starts nothing, so no result ever comes.
class NoOfflineMatch : public OfflineMatchPort {
 public:
  void StartGame() override;
  void ResetGame() override {}
  void ResetBoardPositions() override {}
  int MatchPoints(int) const override { return 0; }
  Color HighlightColor() const override { return Color{255, 214, 64, 255}; }
  void SetResultSink(OfflineMatchResultSink*) override {}
};

}  // namespace quarzel
