/*
 * Converts the match enums to and from their names, and to seat counts and indexes. ToName and
 * FromName for one enum share one table, read through NameOf and ValueOf, so the two directions
 * cannot drift apart. An enumerator's numeric value is its position in the table, which ties each
 * table to the declaration order in the header.
 */
#include "engine/rules/enums.h"

#include <array>
#include <cstddef>

namespace quarzel::rules {
namespace {

// Reordering or inserting an enumerator needs the same change here; otherwise values silently take
// each other's names.
constexpr std::array<std::string_view, 3> kGameTypeNames = {
    "OfflinePlayerVsPlayer", "OfflinePlayerVsAI", "OnlinePlayerVsPlayer"};
constexpr std::array<std::string_view, 3> kNumberOfPlayersNames = {
    "TwoPlayersGame", "ThreePlayersGame", "FourPlayersGame"};
constexpr std::array<std::string_view, 3> kDifficultyModeNames = {"Easy", "Medium", "Hard"};
constexpr std::array<std::string_view, 2> kModeNames = {"Dark", "Light"};
constexpr std::array<std::string_view, 4> kPlayerNames = {"Player1", "Player2", "Player3",
                                                          "Player4"};
constexpr std::array<std::string_view, 2> kConnectionAxisNames = {"Vertical", "Horizontal"};
constexpr std::array<std::string_view, 4> kArmNames = {"UP", "DOWN", "RIGHT", "LEFT"};
// A second spelling for Arm, not interchangeable with the first: "Up" is found here but not in
// kArmNames.
constexpr std::array<std::string_view, 4> kArmDictionaryNames = {"Up", "Down", "Right", "Left"};
constexpr std::array<std::string_view, 3> kRoundEndReasonNames = {"empty_hand", "blocked",
                                                                  "no_double"};

// A value outside the table gives an empty view. A negative one does too, since the cast to size_t
// turns it into a huge index.
template <class E, std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, E value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : std::string_view{};
}

// Compares whole names, case included. N must equal the number of names listed: a larger array
// would end in empty views, and empty text would then match a value.
template <class E, std::size_t N>
std::optional<E> ValueOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) {
      return static_cast<E>(i);
    }
  }
  return std::nullopt;
}

}  // namespace

// The view points at a string literal, so callers may keep it for the whole run.
std::string_view ToName(GameType value) {
  return NameOf(kGameTypeNames, value);
}
std::string_view ToName(NumberOfPlayers value) {
  return NameOf(kNumberOfPlayersNames, value);
}
std::string_view ToName(DifficultyMode value) {
  return NameOf(kDifficultyModeNames, value);
}
std::string_view ToName(Mode value) {
  return NameOf(kModeNames, value);
}
std::string_view ToName(Player value) {
  return NameOf(kPlayerNames, value);
}
std::string_view ToName(ConnectionAxis value) {
  return NameOf(kConnectionAxisNames, value);
}
std::string_view ToName(Arm value) {
  return NameOf(kArmNames, value);
}
std::string_view ToName(RoundEndReason value) {
  return NameOf(kRoundEndReasonNames, value);
}

// The header only declares the general template, so each enum needs its own specialization to
// link.
template <>
std::optional<GameType> FromName<GameType>(std::string_view name) {
  return ValueOf<GameType>(kGameTypeNames, name);
}
template <>
std::optional<NumberOfPlayers> FromName<NumberOfPlayers>(std::string_view name) {
  return ValueOf<NumberOfPlayers>(kNumberOfPlayersNames, name);
}
template <>
std::optional<DifficultyMode> FromName<DifficultyMode>(std::string_view name) {
  return ValueOf<DifficultyMode>(kDifficultyModeNames, name);
}
template <>
std::optional<Mode> FromName<Mode>(std::string_view name) {
  return ValueOf<Mode>(kModeNames, name);
}
template <>
std::optional<Player> FromName<Player>(std::string_view name) {
  return ValueOf<Player>(kPlayerNames, name);
}
template <>
std::optional<ConnectionAxis> FromName<ConnectionAxis>(std::string_view name) {
  return ValueOf<ConnectionAxis>(kConnectionAxisNames, name);
}
template <>
std::optional<Arm> FromName<Arm>(std::string_view name) {
  return ValueOf<Arm>(kArmNames, name);
}
template <>
std::optional<RoundEndReason> FromName<RoundEndReason>(std::string_view name) {
  return ValueOf<RoundEndReason>(kRoundEndReasonNames, name);
}

std::string_view ToDictionaryName(Arm arm) {
  return NameOf(kArmDictionaryNames, arm);
}

std::optional<Arm> ArmFromDictionaryName(std::string_view name) {
  return ValueOf<Arm>(kArmDictionaryNames, name);
}

std::string_view CameraAlignment(Arm arm) {
  return arm == Arm::Up || arm == Arm::Down ? "VERTICAL" : "HORIZONTAL";
}

int SeatCount(NumberOfPlayers value) {
  // Without a default label, compilers can warn when a new enumerator has no case. The 0 below is
  // reached only by a value cast from outside the enum.
  switch (value) {
    case NumberOfPlayers::TwoPlayersGame:
      return 2;
    case NumberOfPlayers::ThreePlayersGame:
      return 3;
    case NumberOfPlayers::FourPlayersGame:
      return 4;
  }
  return 0;
}

std::optional<NumberOfPlayers> NumberOfPlayersFromSeatCount(int seats) {
  switch (seats) {
    case 2:
      return NumberOfPlayers::TwoPlayersGame;
    case 3:
      return NumberOfPlayers::ThreePlayersGame;
    case 4:
      return NumberOfPlayers::FourPlayersGame;
    default:
      return std::nullopt;
  }
}

// Equals the declaration position, so Player1 is 0 and Player4 is 3.
int SeatIndex(Player seat) {
  return static_cast<int>(seat);
}

std::optional<Player> PlayerFromSeatIndex(int index) {
  // Checked before the cast, which would otherwise turn 4 into a Player that names no seat. The
  // bound 3 must follow the number of enumerators.
  if (index < 0 || index > 3) {
    return std::nullopt;
  }
  return static_cast<Player>(index);
}

}  // namespace quarzel::rules
