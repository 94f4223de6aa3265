#pragma once

#include <string_view>

// Enum member names the shell stores and compares, kept in one place until the match
// engine's enums header provides ToName/FromName for them.
namespace quarzel::names {

// GameType
inline constexpr const char* kOfflinePlayerVsPlayer = "OfflinePlayerVsPlayer";
inline constexpr const char* kOfflinePlayerVsAI = "OfflinePlayerVsAI";
// NumberOfPlayers
inline constexpr const char* kTwoPlayersGame = "TwoPlayersGame";
inline constexpr const char* kThreePlayersGame = "ThreePlayersGame";
inline constexpr const char* kFourPlayersGame = "FourPlayersGame";
// DifficultyMode
inline constexpr const char* kEasy = "Easy";
inline constexpr const char* kMedium = "Medium";
inline constexpr const char* kHard = "Hard";
// Mode (colour theme)
inline constexpr const char* kDark = "Dark";
inline constexpr const char* kLight = "Light";
// Player
inline constexpr const char* kPlayer1 = "Player1";
inline constexpr const char* kPlayer2 = "Player2";
inline constexpr const char* kPlayer3 = "Player3";
inline constexpr const char* kPlayer4 = "Player4";

// Seats of a NumberOfPlayers name: 2, 3 or 4; 0 for any other text.
inline int SeatCount(std::string_view n) {
  if (n == kTwoPlayersGame)
    return 2;
  if (n == kThreePlayersGame)
    return 3;
  if (n == kFourPlayersGame)
    return 4;
  return 0;
}

// Seat number 1..4 of a Player name; 0 for any other text.
inline int SeatOfPlayer(std::string_view name) {
  if (name == kPlayer1)
    return 1;
  if (name == kPlayer2)
    return 2;
  if (name == kPlayer3)
    return 3;
  if (name == kPlayer4)
    return 4;
  return 0;
}

}  // namespace quarzel::names
