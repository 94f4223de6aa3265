#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/match/online_match_observer.h"
#include "online/match/online_table.h"
#include "tests/app_rooms/room_devices.h"
#include "tests/online_match/scripted_stock.h"

namespace quarzel::test {

// What one app applied of a match, as text: the two apps of one match must write the same.
struct MatchLog : online::OnlineMatchObserver {
  std::vector<std::string> lines;
  std::vector<std::string> placements;
  // Seat and arm of each placement, in order.
  std::vector<std::pair<rules::Player, rules::Arm>> moves;
  std::optional<rules::Player> opener;
  std::string winner;

  void OnDeal(const online::OnlineMatchState& s) override;
  void OnOpen(const std::optional<rules::Player>& seat, const rules::Domino* tile,
              int points) override;
  void OnDraw(rules::Player seat, const rules::Domino& tile) override;
  void OnPass(rules::Player seat) override;
  void OnPlace(rules::Player seat, rules::Arm arm, int points,
               const online::OnlineMatchState& s) override;
  void OnRoundEnd(rules::RoundEndReason reason) override;
  void OnMatchEnd(const std::string& winner, const rules::SeatPoints& points) override;
};

// Two signed-in apps (A "ann", B "bob") with the online table, 100 coins each.
class OnlineApps : public TwoDevices {
 protected:
  static constexpr double kFrame = 1.0 / 30.0;
  static constexpr const char* kLobby = "Canvas/OnlineMultiplayerScreen/";
  static constexpr const char* kMatch = "Canvas/OnlineGamePlayScreen/";

  bool WithOnlineMatch() const override { return true; }
  void SetUp() override;
  void TearDown() override;

  // The app's online table; use it on that app's thread only.
  static const online::OnlineTable& TableOf(ShellDevice& d) { return d.Online()->Table(); }
  MatchLog& LogOf(ShellDevice& d);
  void Watch(ShellDevice& d);

  // Game time: every app steps `kFrame` frames in lockstep, with a short real pause for the
  // room service's messages, until `done` holds; false after `gameSeconds`. With `press`,
  // each app's player plays its own turns through the table's tile buttons and targets.
  bool Play(const std::function<bool()>& done, double gameSeconds, bool press = true);
  // One step of a person at the table, on that app's thread: the first tile of the hand
  // that fits, on the first arm it fits, pressed where the tile button and the target are
  // drawn. False when it is not this app's turn to place.
  static bool PressOwnTurn(ShellDevice& d);

  // A creates a room from the lobby (public, or private under `key`) at 50 points with
  // `fee`, with a prepared shuffle when `stock` is given; B joins it from the room's row
  // (public) or by key (private). Both end on the match scene.
  void CreateRoom(ShellDevice& d, const std::string& fee, const std::string& key = "");
  void JoinRoom(ShellDevice& d, const std::string& key = "");
  void SetStock(ShellDevice& d, rules::RandomRange stock);
  bool InMatchScene(ShellDevice& d);

  // The match state of an app, read on its thread.
  online::OnlineMatchState State(ShellDevice& d);
  std::string OwnSeat(ShellDevice& d);
  // Seat `index` (0..3) of that app's table: "icon name|panel label|shown".
  std::string SeatLine(ShellDevice& d, int index);
  bool ResultShowing(ShellDevice& d);
  // The online match screen's message, or "" while none is shown.
  std::string MatchMessage(ShellDevice& d);
  // Lets animations end (game time, nobody presses) before pictures are taken.
  void Settle(double gameSeconds = 1.0);
  void Shot(ShellDevice& d, const std::string& name);

  std::vector<std::pair<ShellDevice*, MatchLog>> logs;
};

using testing::ScriptedStock;
// A seeded shuffle of the whole set.
rules::RandomRange SeededStock(std::uint64_t seed);

}  // namespace quarzel::test
