/*
 * Runs an online match between two complete devices in one process, with no server. Each Device
 * ties an engine, a room endpoint and a table together, and fake hosts answer the table's
 * questions from plain fields and record what it reports. The TwoDevices fixture joins both to one
 * Relay; a call sent by one table reaches the other as the engines are stepped, so a test has to
 * run frames before it looks for an effect.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "online/match/online_table.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "tests/online_match/relay_room.h"

namespace quarzel::testing {

// Settings, wallet, match record and the online match screen of one device.
struct FakeMatchHost : online::OnlineMatchHost {
  std::string vibration = "On";
  int winningPoints = 50;
  std::string numberOfPlayers = "TwoPlayersGame";
  float turnTime = 1000;
  int coins = 1000;
  std::vector<int> balanceWrites;
  // Stays -1 until the match sets a fee, which tells an unset fee from a fee of 0.
  int entryFee = -1;
  std::string opponent;
  int pointsSounds = 0;
  int vibrations = 0;
  std::vector<std::string> results;
  std::vector<std::string> messages;
  bool roomKeyPanelHidden = false;

  std::string Mode() override { return "Light"; }
  int DominoSelected() override { return 1; }
  std::string Vibration() override { return vibration; }
  int StoredWinningPoints() override { return winningPoints; }
  std::string NumberOfPlayers() override { return numberOfPlayers; }
  float PlayMasterTimer() override { return turnTime; }
  int Coins() override { return coins; }
  // The cached balance follows at once, as after a completed cloud write.
  void AddCoins(int total) override {
    balanceWrites.push_back(total);
    coins = total;
  }
  void SetMatchEntryFee(int fee) override { entryFee = fee; }
  void SetPlayWithBotorPlayer(const std::string& name) override { opponent = name; }
  void PlayPointsSound() override { ++pointsSounds; }
  void Vibrate() override { ++vibrations; }
  void DisplayResult(const std::string& winner) override { results.push_back(winner); }
  void DisplayOpponentLeftTheGameMessage(const std::string& text) override {
    messages.push_back(text);
  }
  void HideRoomKeyPanel() override { roomKeyPanelHidden = true; }
  bool ResultPanelShowing() override { return !results.empty(); }
};

struct FakeSeatsHost : online::SeatsHost {
  std::string username;
  std::string userId;
  std::string roomKey;
  std::string roomType = "Public";
  std::string opponent;
  std::vector<std::string> roomKeyPanels;
  std::array<std::string, 4> resultNames;
  std::vector<std::string> avatarRequests;

  std::string Username() override { return username; }
  std::string UserId() override { return userId; }
  std::string RoomKey() override { return roomKey; }
  void SetRoomKey(const std::string& key) override { roomKey = key; }
  std::string RoomType() override { return roomType; }
  void SetPlayWithBotorPlayer(const std::string& name) override { opponent = name; }
  void ShowRoomKeyPanel(const std::string& key) override { roomKeyPanels.push_back(key); }
  // The seat counts from 0 and must be at most 3, as it indexes the array directly; the picture is
  // ignored.
  void SetResultEntry(int seat, const std::string& name, PicturePtr) override {
    resultNames[static_cast<std::size_t>(seat)] = name;
  }
  // Answers inside the call itself and with no picture, so callers take their no-picture path
  // without waiting for a frame.
  void GetAvatarPicture(const std::string& id, std::function<void(PicturePtr)> done) override {
    avatarRequests.push_back(id);
    done(nullptr);
  }
};

// One device: its own engine, table, room endpoint and hosts.
struct Device {
  // The seed goes in before the table is built, so random draws made from then on repeat from run
  // to run. The deliver callback captures this, so a Device has to stay at one address.
  Device(Relay& relay, std::uint64_t seed) : room(relay, engine) {
    engine.Random().Seed(seed);
    table = online::BuildOnlineTable(engine, room, host, seats);
    room.deliver = [this](const RoomCall& call) { table.Deliver(call); };
    engine.Frame(0);
  }
  // Declared first, so destroyed last: the room keeps a reference to the engine, and the table is
  // built on both.
  Engine engine;
  RelayRoom room;
  FakeMatchHost host;
  FakeSeatsHost seats;
  online::OnlineTable table;

  online::OnlineDominoesGamePlayManager& Manager() { return *table.manager; }
  const online::OnlineMatchState& State() { return table.manager->Match().State(); }
  // Joining comes first, so the device has its actor number and its kept calls are queued before
  // its player object starts.
  void Arrive(Relay& relay, int viewId) {
    relay.Join(room);
    table.gameSetup->PlayerObjectStarted(viewId);
  }
};

struct TwoDevices : ::testing::Test {
  Relay relay;
  std::unique_ptr<Device> first = std::make_unique<Device>(relay, 11);
  std::unique_ptr<Device> second = std::make_unique<Device>(relay, 22);
  double dt = 1.0 / 30.0;

  // Both devices' frames, in step.
  void Step(double seconds) {
    // Any positive time runs at least one frame: 0.05 gives two, at t = 0 and t = 0.033.
    for (double t = 0; t < seconds; t += dt) {
      first->engine.Frame(dt);
      second->engine.Frame(dt);
    }
  }

  // The first device becomes actor 1 and so master, and gets 0.2 seconds to settle before the
  // second joins. No frames run after the second arrival, so the caller must step on.
  void Seat() {
    first->Arrive(relay, 1001);
    Step(0.2);
    second->Arrive(relay, 2001);
  }
};

}  // namespace quarzel::testing
