/*
 * Sets up an offline match table that tests step by hand, with plain fields standing in for the
 * stored settings and the match screen. SetUp builds the table and chooses the game type; Start
 * then gives the seat count and begins a match. RunUntil moves game time on in quarter-second
 * slices, and PlayPersonTurn makes the presses for the person in seat one. Tests write the host's
 * fields to steer a match and read its result list and flags to judge it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/board/domino_positions_manager.h"
#include "engine/game_manager.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "engine/turn_flow/offline_table.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"

namespace quarzel::testing {

// Stored settings and the match screen, as a test sets them.
struct FakeHost : OfflineMatchHost {
  std::string mode = "Light";
  int style = 1;
  std::string difficulty = "Easy";
  std::string vibration = "On";
  int winningPoints = 50;
  std::string username;
  bool master = false;
  float timeOut = 10;
  int pointsSounds = 0;
  int vibrations = 0;
  bool endDueToTime = false;
  // Gets one entry per DisplayResult call, so a match reported twice can be told from one reported
  // once; empty means no result yet.
  std::vector<std::string> results;
  std::array<std::string, 4> resultNames;

  std::string Mode() override { return mode; }
  int DominoSelected() override { return style; }
  std::string DifficultyMode() override { return difficulty; }
  std::string Vibration() override { return vibration; }
  int WinningPoints() override { return winningPoints; }
  std::string Username() override { return username; }
  PicturePtr PlayerAvatar() override { return nullptr; }
  bool IsMasterModePlaying() override { return master; }
  float PlayerTimeOut() override { return timeOut; }
  void PlayPointsSound() override { ++pointsSounds; }
  void Vibrate() override { ++vibrations; }
  void SetEndDueToTime(bool value) override { endDueToTime = value; }
  void DisplayResult(const std::string& winner) override { results.push_back(winner); }
  void SetResultEntry(int seat, const std::string& name, PicturePtr) override {
    resultNames[static_cast<std::size_t>(seat)] = name;
  }
};

struct MatchFixture : ::testing::Test {
  FakeHost host;
  // Declared before harness, whose initializer takes it: members are built in this order.
  Engine engine;
  Harness harness{engine};
  OfflineDominoesGamePlayManager* manager = nullptr;

  void SetUp() override {
    // A fixed seed makes random draws repeat from run to run. It comes before the table is built,
    // and a test wanting another match seeds again before Start.
    engine.Random().Seed(7);
    manager = &BuildOfflineTable(engine, host);
    harness.Step();
    GameManager::Instance()->GameType = "OfflinePlayerVsAI";
  }

  void Start(const char* seats) {
    GameManager::Instance()->NumberOfPlayers = seats;
    manager->StartGame();
  }

  // Returns the live state, which changes as the match runs. A test that compares before and after
  // has to copy it first.
  const rules::MatchState& State() const { return manager->Match().State(); }

  // Plays the person's turn the way a player would: the first tile that fits, on the
  // first arm it fits, through the tile button and the target.
  bool PlayPersonTurn() {
    if (!manager->TileButtonsShown())
      return false;
    const auto& hand = State().Hand(rules::Player::Player1);
    for (std::size_t k = 0; k < hand.size(); ++k) {
      for (rules::Arm arm : rules::kAllArms) {
        if (!State().board.Fits(hand[k], arm))
          continue;
        // Buttons count from one while k counts from zero, so the tile at k = 0 is button 1. The
        // tile is selected before the arm is asked for, since a request with nothing selected
        // places nothing.
        manager->OnDominoButtonClick(static_cast<int>(k) + 1);
        manager->ConnectDominoRequest(std::string(rules::ToName(arm)));
        // Leaves at once: `hand` refers to the live hand, which a placement shortens under the
        // loop.
        return true;
      }
    }
    return false;
  }

  // Runs game time forward, playing the person's turns, until `done` or the limit.
  template <typename Pred>
  bool RunUntil(Pred done, double limitSeconds = 3600) {
    double t = 0;
    while (t < limitSeconds) {
      if (done())
        return true;
      // The person plays only after `done` has said no, so a wait for the tile buttons stops with
      // the turn still unplayed.
      PlayPersonTurn();
      harness.Run(0.25);
      t += 0.25;
    }
    // Asked once more, because the last slice may have met the condition just as the limit was
    // reached.
    return done();
  }
};

}  // namespace quarzel::testing
