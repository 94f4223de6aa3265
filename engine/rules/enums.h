#pragma once

#include <optional>
#include <string_view>

namespace quarzel::rules {

// Every enum of the match records, in declaration order. Values are stored, compared and
// sent as their names, so each has ToName and FromName<E> here and nowhere else.

enum class GameType { OfflinePlayerVsPlayer, OfflinePlayerVsAI, OnlinePlayerVsPlayer };
enum class NumberOfPlayers { TwoPlayersGame, ThreePlayersGame, FourPlayersGame };
enum class DifficultyMode { Easy, Medium, Hard };
enum class Mode { Dark, Light };
enum class Player { Player1, Player2, Player3, Player4 };
enum class ConnectionAxis { Vertical, Horizontal };

// The four arms of the board. ToName gives the side text of the target buttons and of the
// placement messages ("UP"); ToDictionaryName the arm name of the scoring search ("Up").
// The declaration order up, down, right, left is the order of the targets and of the
// points calculation.
enum class Arm { Up, Down, Right, Left };

// Why a round ended; the names are those of the simulator log.
enum class RoundEndReason { EmptyHand, Blocked, NoDouble };

std::string_view ToName(GameType value);
std::string_view ToName(NumberOfPlayers value);
std::string_view ToName(DifficultyMode value);
std::string_view ToName(Mode value);
std::string_view ToName(Player value);
std::string_view ToName(ConnectionAxis value);
std::string_view ToName(Arm value);
std::string_view ToName(RoundEndReason value);

// FromName<E>(text): the value whose name is exactly `text` (case-sensitive), or nullopt.
template <class E>
std::optional<E> FromName(std::string_view name);

template <>
std::optional<GameType> FromName<GameType>(std::string_view name);
template <>
std::optional<NumberOfPlayers> FromName<NumberOfPlayers>(std::string_view name);
template <>
std::optional<DifficultyMode> FromName<DifficultyMode>(std::string_view name);
template <>
std::optional<Mode> FromName<Mode>(std::string_view name);
template <>
std::optional<Player> FromName<Player>(std::string_view name);
template <>
std::optional<ConnectionAxis> FromName<ConnectionAxis>(std::string_view name);
template <>
std::optional<Arm> FromName<Arm>(std::string_view name);
template <>
std::optional<RoundEndReason> FromName<RoundEndReason>(std::string_view name);

// "Up", "Down", "Right", "Left": the arm names held in maxDictionaryName.
std::string_view ToDictionaryName(Arm arm);
std::optional<Arm> ArmFromDictionaryName(std::string_view name);

// Camera follow alignment started after a placement on the arm: "VERTICAL" or "HORIZONTAL".
std::string_view CameraAlignment(Arm arm);

// Seat counts: TwoPlayersGame -> 2 ... FourPlayersGame -> 4, and back (nullopt outside 2..4).
int SeatCount(NumberOfPlayers value);
std::optional<NumberOfPlayers> NumberOfPlayersFromSeatCount(int seats);

// Seat index 0..3 of a Player, and back (nullopt outside 0..3).
int SeatIndex(Player seat);
std::optional<Player> PlayerFromSeatIndex(int index);

inline constexpr Arm kAllArms[] = {Arm::Up, Arm::Down, Arm::Right, Arm::Left};
inline constexpr Player kAllPlayers[] = {Player::Player1, Player::Player2, Player::Player3,
                                         Player::Player4};

}  // namespace quarzel::rules
