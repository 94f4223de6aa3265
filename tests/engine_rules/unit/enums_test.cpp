/*
 * Checks the text and number forms of the rules enums: names to values and back, the integers
 * behind selected enumerators, and the conversions between seat counts, seat indexes and enum
 * values. ExpectNames is the shared round-trip check; the later tests cover what it cannot, such
 * as spellings that must be refused and the second spelling used for arms. The lookups return an
 * optional, so a refusal is an empty result rather than a special enum value.
 */
#include "engine/rules/enums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarzel::rules {
namespace {

// A braced list gives the compiler nothing to deduce E from, so each call names the enum
// explicitly. An empty result from FromName compares unequal to the value and fails the check.
template <class E>
void ExpectNames(const std::vector<std::pair<E, std::string>>& cases) {
  for (const auto& [value, name] : cases) {
    EXPECT_EQ(ToName(value), name);
    EXPECT_EQ(FromName<E>(name), value) << name;
  }
}

TEST(EnumNames, EveryValueRoundTripsThroughItsName) {
  ExpectNames<GameType>({{GameType::OfflinePlayerVsPlayer, "OfflinePlayerVsPlayer"},
                         {GameType::OfflinePlayerVsAI, "OfflinePlayerVsAI"},
                         {GameType::OnlinePlayerVsPlayer, "OnlinePlayerVsPlayer"}});
  ExpectNames<NumberOfPlayers>({{NumberOfPlayers::TwoPlayersGame, "TwoPlayersGame"},
                                {NumberOfPlayers::ThreePlayersGame, "ThreePlayersGame"},
                                {NumberOfPlayers::FourPlayersGame, "FourPlayersGame"}});
  ExpectNames<DifficultyMode>({{DifficultyMode::Easy, "Easy"},
                               {DifficultyMode::Medium, "Medium"},
                               {DifficultyMode::Hard, "Hard"}});
  ExpectNames<Mode>({{Mode::Dark, "Dark"}, {Mode::Light, "Light"}});
  ExpectNames<Player>({{Player::Player1, "Player1"},
                       {Player::Player2, "Player2"},
                       {Player::Player3, "Player3"},
                       {Player::Player4, "Player4"}});
  ExpectNames<ConnectionAxis>(
      {{ConnectionAxis::Vertical, "Vertical"}, {ConnectionAxis::Horizontal, "Horizontal"}});
  ExpectNames<Arm>(
      {{Arm::Up, "UP"}, {Arm::Down, "DOWN"}, {Arm::Right, "RIGHT"}, {Arm::Left, "LEFT"}});
  ExpectNames<RoundEndReason>({{RoundEndReason::EmptyHand, "empty_hand"},
                               {RoundEndReason::Blocked, "blocked"},
                               {RoundEndReason::NoDouble, "no_double"}});
}

// Reordering enumerators or inserting one in the middle changes these numbers even though every
// name still round-trips.
TEST(EnumNames, DeclarationOrderGivesTheStoredNumbers) {
  EXPECT_EQ(static_cast<int>(GameType::OnlinePlayerVsPlayer), 2);
  EXPECT_EQ(static_cast<int>(NumberOfPlayers::FourPlayersGame), 2);
  EXPECT_EQ(static_cast<int>(DifficultyMode::Hard), 2);
  EXPECT_EQ(static_cast<int>(Mode::Light), 1);
  EXPECT_EQ(static_cast<int>(Player::Player4), 3);
  EXPECT_EQ(static_cast<int>(ConnectionAxis::Horizontal), 1);
}

TEST(EnumNames, UnknownOrWronglyCasedNamesAreRejected) {
  // Each string is tried on both enums. "up" is refused for Arm because the match is
  // case-sensitive, and "Player1 " because a trailing space is not trimmed.
  for (const char* bad : {"", "player1", "PLAYER1", "Player5", "Player1 ", "up"}) {
    EXPECT_FALSE(FromName<Player>(bad)) << bad;
    EXPECT_FALSE(FromName<Arm>(bad)) << bad;
  }
  EXPECT_FALSE(FromName<DifficultyMode>("easy"));
  EXPECT_FALSE(FromName<NumberOfPlayers>("FivePlayersGame"));
  EXPECT_FALSE(FromName<ConnectionAxis>("VERTICAL"));
}

TEST(EnumNames, ArmDictionaryNamesAndCameraAlignment) {
  struct Case {
    Arm arm;
    const char* dictionaryName;
    const char* alignment;
  };
  for (const Case& c :
       {Case{Arm::Up, "Up", "VERTICAL"}, Case{Arm::Down, "Down", "VERTICAL"},
        Case{Arm::Right, "Right", "HORIZONTAL"}, Case{Arm::Left, "Left", "HORIZONTAL"}}) {
    EXPECT_EQ(ToDictionaryName(c.arm), c.dictionaryName);
    EXPECT_EQ(ArmFromDictionaryName(c.dictionaryName), c.arm);
    EXPECT_EQ(CameraAlignment(c.arm), c.alignment);
  }
  EXPECT_FALSE(ArmFromDictionaryName(""));
  // "UP" is what ToName gives for the same arm, so the two spellings cannot be swapped between the
  // two lookups.
  EXPECT_FALSE(ArmFromDictionaryName("UP"));
}

TEST(EnumNames, SeatCountsAndSeatIndexes) {
  EXPECT_EQ(SeatCount(NumberOfPlayers::TwoPlayersGame), 2);
  EXPECT_EQ(SeatCount(NumberOfPlayers::ThreePlayersGame), 3);
  EXPECT_EQ(SeatCount(NumberOfPlayers::FourPlayersGame), 4);
  for (int seats = 2; seats <= 4; ++seats) {
    // The next line dereferences the optional, so an empty one has to end the test here.
    ASSERT_TRUE(NumberOfPlayersFromSeatCount(seats));
    EXPECT_EQ(SeatCount(*NumberOfPlayersFromSeatCount(seats)), seats);
  }
  EXPECT_FALSE(NumberOfPlayersFromSeatCount(1));
  EXPECT_FALSE(NumberOfPlayersFromSeatCount(5));
  // Seat indexes start at 0, so index 3 is Player4 and 4 is already out of range.
  EXPECT_EQ(PlayerFromSeatIndex(3), Player::Player4);
  EXPECT_FALSE(PlayerFromSeatIndex(-1));
  EXPECT_FALSE(PlayerFromSeatIndex(4));
}

}  // namespace
}  // namespace quarzel::rules
