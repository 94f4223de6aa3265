#pragma once

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/rules/enums.h"
#include "online/match/network_match_room.h"
#include "online/match/online_table.h"
#include "online/network/network_shell.h"
#include "platform/engine/engine.h"
#include "platform/engine/random_source.h"
#include "platform/services/net/service_url.h"
#include "tools/quarzel_sim/online/online_sim_options.h"
#include "tools/quarzel_sim/person_player.h"

namespace quarzel {
class NetworkManager;
}

namespace quarzel::sim {

// What one device tells the other between frames.
struct DeviceSignals {
  // The match whose room this device is in (0: none yet).
  std::atomic<int> inRoomMatch{0};
  // The match whose result this device shows.
  std::atomic<int> resultMatch{0};
  // The last match this device has left and logged.
  std::atomic<int> finishedMatch{0};
};

// What one device recorded of one match.
struct DeviceMatch {
  std::vector<std::string> events;
  std::string winner;
  // The seat this device held (PLAYER1 or PLAYER2).
  std::string seat;
  // Points by seat from the end of the match; all zero if it did not get that far.
  std::array<int, 4> scores{};
  // The number of deals seen, raised to at least 1 when the match is recorded.
  int rounds = 0;
  int placements = 0;
  int draws = 0;
  int passes = 0;
  // Automatic moves of this device's own seat, so the match total is the sum over both devices.
  int automaticMoves = 0;
  int coinsAfter = 0;
  double gameSeconds = 0;
  // Empty if nothing went wrong. It concerns this match alone and does not stop the run.
  std::string error;
};

// One device of the online simulator: its own engine (made on the thread that runs it),
// GameManager, NetworkManager over the real WebSocket transport, the online table, and a
// seat played like a person.
class SimDevice : public NetworkShell,
                  public online::OnlineMatchHost,
                  public online::SeatsHost,
                  public online::OnlineMatchObserver {
 public:
  // The options and both signals are kept by reference and must outlive the device.
  SimDevice(int index, const OnlineSimOptions& options, const ServiceUrl& url, DeviceSignals& own,
            const DeviceSignals& other);
  ~SimDevice() override;

  // The device's script for this frame, then one engine frame of `dt` seconds.
  void Frame(double dt);
  // match starts at 1 and is raised after leaving a room, so with 3 matches this turns true when
  // it reaches 4.
  bool Done() const { return match > options.matches; }
  // Matches recorded so far (finished ones).
  std::vector<DeviceMatch> TakeFinished();
  // Not empty once something has happened that must end the run for both devices.
  const std::string& Fault() const { return fault; }
  char Name() const { return static_cast<char>('A' + index); }

  // NetworkShell
  std::string StoredRegion() const override { return region; }
  void StoreRegion(const std::string& r) override { region = r; }
  std::string StoredRoomKey() const override { return roomKey; }
  void StoreRoomKey(const std::string& key) override { roomKey = key; }
  void ShowLoadingScreen() override {}
  void HideLoadingScreen() override {}
  void RefreshRegionMarks() override {}
  void NotifyDisconnected() override;
  int Coins() const override { return coins; }
  void SetMatchEntryFee(int fee) override { entryFee = fee; }
  void ShowLobbyError(const std::string& text) override;
  void OpenJoinConfirmation(const std::string&, int) override {}
  void ShowOnlineMatchScreen() override {}

  // OnlineMatchHost
  std::string Mode() override { return "Light"; }
  int DominoSelected() override { return 1; }
  std::string Vibration() override { return "Off"; }
  int StoredWinningPoints() override { return options.winningPoints; }
  std::string NumberOfPlayers() override;
  float PlayMasterTimer() override;
  int Coins() override { return coins; }
  // Replaces the balance: the argument is the new total, not an amount to add.
  void AddCoins(int total) override { coins = total; }
  void SetPlayWithBotorPlayer(const std::string& name) override { opponent = name; }
  void PlayPointsSound() override {}
  void Vibrate() override {}
  void DisplayResult(const std::string& winner) override;
  void DisplayOpponentLeftTheGameMessage(const std::string& text) override;
  void HideRoomKeyPanel() override {}
  bool ResultPanelShowing() override { return !current.winner.empty(); }

  // SeatsHost
  std::string Username() override { return ""; }
  std::string UserId() override { return ""; }
  std::string RoomKey() override { return roomKey; }
  // Shares its field with StoreRoomKey, so the network and the seats see the same key.
  void SetRoomKey(const std::string& key) override { roomKey = key; }
  std::string RoomType() override { return "Public"; }
  void ShowRoomKeyPanel(const std::string&) override {}
  void SetResultEntry(int, const std::string&, PicturePtr) override {}
  void GetAvatarPicture(const std::string&, std::function<void(PicturePtr)> done) override {
    // Answers at once with no picture, so nothing waits for a download.
    done(nullptr);
  }

  // OnlineMatchObserver
  void OnDeal(const online::OnlineMatchState& s) override;
  void OnOpen(const std::optional<rules::Player>& seat, const rules::Domino* tile,
              int points) override;
  void OnTurn(rules::Player seat) override;
  void OnDraw(rules::Player seat, const rules::Domino& tile) override;
  void OnPass(rules::Player seat) override;
  void OnPlace(rules::Player seat, rules::Arm arm, int points,
               const online::OnlineMatchState& s) override;
  void OnRoundEnd(rules::RoundEndReason reason) override;
  void OnMatchEnd(const std::string& winner, const rules::SeatPoints& points) override;

 private:
  enum class Step { Idle, WaitRoom, Playing, Leaving };
  void Script();
  void PlaySeat();
  // A play-by-play line: the device's game time since it entered the match's room, the
  // device, the event.
  nlohmann::ordered_json Line(const char* ev) const;
  void Event(const nlohmann::ordered_json& line);
  void MatchStart();
  std::string RoomName() const;

  int index;
  const OnlineSimOptions& options;
  DeviceSignals& own;
  const DeviceSignals& other;
  Engine engine;
  NetworkManager* network = nullptr;
  std::unique_ptr<online::NetworkMatchRoom> room;
  online::OnlineTable table;
  Subscription objectSubscription;
  std::string region = "eu";
  std::string roomKey;
  std::string opponent;
  int coins = 1000;
  int entryFee = 0;
  int match = 1;
  Step step = Step::Idle;
  double matchStart = 0;
  double resultAt = 0;
  double turnShownAt = 0;
  PersonPlayer person;
  RandomSource turnRandom{1};
  std::uint64_t seenTurn = 0;
  bool pressed = false;
  // This device pressed its seat's move in the turn under way; a placement of its seat that
  // it did not press was the countdown's automatic move.
  bool pressedThisTurn = false;
  // Holds for the turn in seenTurn; OnPlace uses it to recognize automatic moves.
  bool leftToCountdown = false;
  int placementsSent = 0;
  DeviceMatch current;
  std::vector<DeviceMatch> finished;
  // Once set it stays set, and it is shown for the device as a whole rather than for one match.
  std::string fault;
};

}  // namespace quarzel::sim
