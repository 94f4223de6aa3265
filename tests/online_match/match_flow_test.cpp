/*
 * Runs two complete devices against one relay, from taking seats to the final result, and compares
 * what each ends up with. The first device to arrive takes seat 1 and acts as master, so the room
 * key and the deal start from it. PlayUntil plays both seats while Step only lets time pass, so
 * the tests about names and layout never place a tile.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/presentation/table_presenter.h"
#include "platform/engine/game_object.h"
#include "tests/online_match/match_helpers.h"

namespace quarzel {
namespace {

using testing::Device;
using testing::MatchFlow;
using testing::Nickname;
using testing::OnlinePhase;
using testing::Player;

TEST_F(MatchFlow, SeatsFollowTheAdmissionOrderAndBothDevicesShowBothNames) {
  // Set before seating, so the key is already there when the second device arrives to receive it.
  first->seats.roomKey = "KEY42";
  Seat();
  Step(2);
  EXPECT_EQ(first->room.nickName, "PLAYER1");
  EXPECT_EQ(second->room.nickName, "PLAYER2");
  for (Device* d : {first.get(), second.get()}) {
    const auto& seats = d->table.gameSetup->Seats();
    EXPECT_EQ(seats.NameOf(Nickname::PLAYER1), "Player 1");
    EXPECT_EQ(seats.NameOf(Nickname::PLAYER2), "Player 2");
  }
  EXPECT_EQ(second->seats.roomKey, "KEY42") << "the room key reaches the second device";
}

TEST_F(MatchFlow, AWholeMatchIsTheSameOnBothDevicesAndEndsWithOneResult) {
  Seat();
  ASSERT_TRUE(
      PlayUntil([&] { return !first->host.results.empty() && !second->host.results.empty(); }));
  // Ten more seconds give a duplicate result time to appear before the sizes are checked.
  Step(10);
  ASSERT_EQ(first->host.results.size(), 1U);
  ASSERT_EQ(second->host.results.size(), 1U);
  EXPECT_EQ(first->host.results[0], second->host.results[0]);
  // The logs hold the events in order with their tiles and points, so equality covers the whole
  // course of the match and not just its end.
  EXPECT_EQ(firstLog.lines, secondLog.lines);
  const auto winner = online::FromName<Nickname>(first->host.results[0]);
  ASSERT_TRUE(winner);
  EXPECT_GE(first->State().Points(online::ToPlayer(*winner)), 50);
  // The fee is taken once from each balance, the master's included.
  EXPECT_EQ(first->host.coins, 900);
  EXPECT_EQ(second->host.coins, 900);
  EXPECT_EQ(first->host.entryFee, 100);
  EXPECT_EQ(second->host.opponent, "Player 1");
  EXPECT_EQ(first->host.opponent, "Player 2");
  EXPECT_TRUE(first->host.roomKeyPanelHidden);
  EXPECT_EQ(first->Manager().Rejections().Count(), 0U);
  EXPECT_EQ(second->Manager().Rejections().Count(), 0U);
}

TEST_F(MatchFlow, EachDeviceSeesItsOwnHandFaceUpAndTheOtherFaceDown) {
  Seat();
  ASSERT_TRUE(PlayUntil([&] { return second->State().phase == OnlinePhase::Playing; }));
  for (Device* d : {first.get(), second.get()}) {
    const auto own = online::ToPlayer(*d->Manager().OwnSeat());
    for (Player seat : {Player::Player1, Player::Player2}) {
      for (const auto& tile : d->State().Hand(seat)) {
        GameObject* object = d->Manager().Presenter()->TileObject(tile);
        ASSERT_NE(object, nullptr);
        // On the first device seat 1's tiles must be face up and seat 2's face down; on the second
        // device it is the reverse.
        EXPECT_EQ(TablePresenter::IsFaceUp(*object), seat == own);
      }
    }
  }
}

TEST_F(MatchFlow, TheSecondSeatsHandIsLaidOutBelowAndTheResetLaysItBack) {
  const auto slot = [&](Device& d, int seat) {
    return d.Manager()
        .Presenter()
        ->Refs()
        .seats[static_cast<std::size_t>(seat)]
        .slots[0]
        .lock()
        ->transform.localPosition;
  };
  // Both places are read before seating, because taking seat 2 swaps them on that device.
  const Vec3 bottom = slot(*second, 0);
  const Vec3 top = slot(*second, 1);
  Seat();
  Step(2);
  EXPECT_EQ(slot(*first, 0), bottom);
  EXPECT_EQ(slot(*second, 1), bottom) << "seat 2's hand sits where the local hand goes";
  EXPECT_EQ(slot(*second, 0), top);
  second->Manager().ResetGame();
  EXPECT_EQ(slot(*second, 0), bottom);
  EXPECT_EQ(slot(*second, 1), top);
}

}  // namespace
}  // namespace quarzel
