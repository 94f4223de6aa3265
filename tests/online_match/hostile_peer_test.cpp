/*
 * Puts one real device in seat 1 and a bare relay room in seat 2, then sends the device calls it
 * must refuse and checks that its match state, coins and seat names stay as they were. SetUp
 * brings the match to seat 1's turn and leaves it waiting there. The test compares against a state
 * copied before the first call, repeats refused moves in bulk to bound the log, and finally has
 * the peer leave to show that the match still ends with a result.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/online_match/match_helpers.h"

namespace quarzel {
namespace {

using online::RoomArgs;
using testing::Device;
using testing::Id;
using testing::Nickname;
using testing::OnlinePhase;
using testing::Player;
using testing::Relay;
using testing::RelayRoom;
using testing::ScriptedStock;

// Builds the std::string first, so a literal reaches RoomValue as text and not as a pointer.
RoomValue S(const char* text) {
  return RoomValue(std::string(text));
}

// An honest master device and a peer that took seat 2 and sends whatever it likes.
struct HostilePeer : ::testing::Test {
  // Order matters: the device is built from the relay, and the peer from the relay and the
  // device's engine, while members are constructed top down.
  Relay relay;
  Device honest{relay, 5};
  RelayRoom peer{relay, honest.engine};

  void Step(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 30)
      honest.engine.Frame(1.0 / 30);
  }
  void Send(int view, const std::string& method, RoomArgs args, RpcTarget target = RpcTarget::All) {
    peer.SendCall(view, method, std::move(args), target, false);
  }

  void SetUp() override {
    // Seat 2 opens with 6-6; seat 1 then has 6-5 to play, and waits.
    honest.Manager().SetShuffleSource(ScriptedStock(
        {Id(6, 5), Id(0, 0), Id(1, 0), Id(2, 0), Id(2, 1), Id(3, 0), Id(3, 1), Id(6, 6)}));
    // The stock has to be scripted before the deal. The device arrives first so that it takes seat
    // 1 and is the master, which leaves seat 2 for the peer.
    honest.Arrive(relay, 1000);
    Step(2);
    relay.Join(peer);
    // Nothing here picks a seat for the peer, so its nickname and its seat announcement are set by
    // hand.
    peer.nickName = "PLAYER2";
    Send(online::kSeatViewId, "SetUpPlayerIcon",
         {S("PLAYER2"), S("Mallory"), RoomValue(1001), RoomValue()});
    Step(12);
    // If the match were not running and waiting for seat 1's tile, the later checks for an
    // unchanged table would prove nothing.
    ASSERT_EQ(honest.State().phase, OnlinePhase::Playing);
    ASSERT_EQ(honest.State().turn, Player::Player1);
    ASSERT_TRUE(honest.State().awaitingPlacement);
  }
};

struct Case {
  const char* what;
  int view;
  const char* method;
  RoomArgs args;
};

TEST_F(HostilePeer, NothingItSendsChangesTheHonestTable) {
  // This has to be a copy, because the checks below compare it with the live state after each
  // call.
  const online::OnlineMatchState before = honest.State();
  const int coins = honest.host.coins;
  ASSERT_EQ(coins, 900);
  const int m = online::kMatchViewId;
  const int big = 1000000000;
  // Positions count from 1. The lowest 32-bit int has a row because subtracting 1 from it to get
  // an index would overflow. Other rows vary the type or number of arguments, name unknown methods
  // and views, or send calls that only the master may send.
  const std::vector<Case> cases = {
      {"a move for the other seat", m, "RPC_MovePayer1Dominoe", {S("UP"), RoomValue(1)}},
      {"a move out of turn", m, "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(1)}},
      {"position 0", m, "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(0)}},
      {"position -1", m, "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(-1)}},
      {"position 10", m, "RPC_MovePayer2Dominoe", {S("DOWN"), RoomValue(10)}},
      {"position 10^9", m, "RPC_MovePayer2Dominoe", {S("LEFT"), RoomValue(big)}},
      {"lowest int",
       m,
       "RPC_MovePayer1Dominoe",
       {S("UP"), RoomValue(std::numeric_limits<std::int32_t>::min())}},
      {"unknown side", m, "RPC_MovePayer2Dominoe", {S("NORTH"), RoomValue(1)}},
      {"empty side", m, "RPC_MovePayer2Dominoe", {S(""), RoomValue(1)}},
      {"side as int", m, "RPC_MovePayer2Dominoe", {RoomValue(1), RoomValue(1)}},
      {"position as string", m, "RPC_MovePayer2Dominoe", {S("UP"), S("1")}},
      {"null arguments", m, "RPC_MovePayer2Dominoe", {RoomValue(), RoomValue()}},
      {"too few arguments", m, "RPC_MovePayer2Dominoe", {S("UP")}},
      {"too many arguments", m, "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(1), RoomValue(1)}},
      {"bool argument", m, "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(true)}},
      {"unknown method", m, "RPC_DeleteEverything", {}},
      {"unknown seat method", online::kSeatViewId, "RPC_Whatever", {RoomValue(3)}},
      {"a view that does not exist", 77777, "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(1)}},
      {"a negative view", -5, "RPC_StartGame", {S("TwoPlayersGame"), RoomValue(5)}},
      {"a stock of its own", m, "RPC_SetAllPlayerDominoDeck", {RoomValue(3)}},
      {"a stock out of range", m, "RPC_SetAllPlayerDominoDeck", {RoomValue(big)}},
      {"a deal of its own", m, "RPC_DistributeDominoesAndStartGame", {}},
      {"a start of its own", m, "RPC_StartGame", {S("TwoPlayersGame"), RoomValue(5)}},
      {"a start animation", m, "StartAnimationrun", {}},
      {"another seat's emoji", m, "NetworkEmojiRPC", {RoomValue(1), S("PLAYER1")}},
      {"an emoji out of range", m, "NetworkEmojiRPC", {RoomValue(big), S("PLAYER2")}},
      {"a claim of the master's seat",
       online::kSeatViewId,
       "SetUpPlayerIcon",
       {S("PLAYER1"), S("Mallory"), RoomValue(1001), RoomValue()}},
      {"a room key of its own", online::kSeatViewId, "RPC_ShareRoomKey", {S("EVIL")}},
  };
  // The table is not reset between cases, so a change made by one call also fails the cases after
  // it; the first label reported is the one to look at.
  for (const Case& c : cases) {
    Send(c.view, c.method, c.args);
    Step(0.5);
    const auto& s = honest.State();
    EXPECT_EQ(s.phase, OnlinePhase::Playing) << c.what;
    EXPECT_EQ(s.turn, Player::Player1) << c.what;
    EXPECT_EQ(s.hands, before.hands) << c.what;
    EXPECT_EQ(s.DominoesDeck, before.DominoesDeck) << c.what;
    EXPECT_EQ(s.points, before.points) << c.what;
    EXPECT_EQ(s.board.CountOpenEnds(), before.board.CountOpenEnds()) << c.what;
    EXPECT_EQ(s.board.centerDomino, before.board.centerDomino) << c.what;
    EXPECT_EQ(honest.host.coins, coins) << c.what;
    EXPECT_EQ(honest.table.gameSetup->Seats().NameOf(Nickname::PLAYER1), "Player 1") << c.what;
  }
  EXPECT_EQ(honest.seats.roomKey, "") << "a room key only from the master client";

  // A flood of the same refusals: counted, logged once each, nothing changes.
  const std::size_t lines = honest.Manager().Rejections().LinesWritten();
  for (int i = 0; i < 100000; ++i)
    Send(m, i % 2 ? "RPC_MovePayer1Dominoe" : "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(i)});
  Step(0.5);
  EXPECT_EQ(honest.State().hands, before.hands);
  EXPECT_EQ(honest.Manager().Rejections().LinesWritten(), lines);

  // The honest seat can still play, and the peer leaving hands it the match.
  relay.Leave(peer);
  Step(0.5);
  EXPECT_EQ(honest.host.results, std::vector<std::string>{"PLAYER1"});
  // The message takes the display name from the seat announcement, not the nickname PLAYER2.
  EXPECT_EQ(honest.host.messages, std::vector<std::string>{"Mallory left the game"});
  EXPECT_EQ(honest.host.coins, coins);
}

}  // namespace
}  // namespace quarzel
