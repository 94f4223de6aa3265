#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quarzel {

// A player's record. `password` only carries the chosen password to the sign-up; it is
// never stored and is empty in a record read from the database.
struct User {
  std::string username;
  std::int32_t totalGamesPlayed = 0;
  std::int32_t wins = 0;
  std::string email;
  std::string password;
  std::int32_t TotalEarnedCoins = 0;
  std::int32_t coins = 0;

  friend bool operator==(const User&, const User&) = default;
};

// One leaderboard row; winPercentage is the leaderboard screen's to fill.
struct LeaderBoardUser {
  std::string userID;
  std::string username;
  std::int32_t totalGamesPlayed = 0;
  std::int32_t wins = 0;
  std::int32_t TotalEarnedCoins = 0;
  float winPercentage = 0;

  friend bool operator==(const LeaderBoardUser&, const LeaderBoardUser&) = default;
};

struct ColorPalette {
  ColorPalette(std::string primary, std::string secondary, std::string background)
      : primary(std::move(primary)),
        secondary(std::move(secondary)),
        background(std::move(background)) {}
  std::string primary;
  std::string secondary;
  std::string background;

  friend bool operator==(const ColorPalette&, const ColorPalette&) = default;
};

struct GameSettings {
  GameSettings(std::int32_t playMasterTimer, ColorPalette colorPalette)
      : playMasterTimer(playMasterTimer), colorPalette(std::move(colorPalette)) {}
  std::int32_t playMasterTimer;
  ColorPalette colorPalette;

  friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

// The record of one stake match.
struct MatchData {
  std::int32_t coinsBefore = 0;
  std::int32_t coinsAfter = 0;
  std::string matchWinOrLose;  // "Win", "Lose", "Leave"; empty while the match runs
  std::string playWithBotorPlayer;
  std::int32_t entryFee = 0;
  std::string time;

  friend bool operator==(const MatchData&, const MatchData&) = default;
};

}  // namespace quarzel
