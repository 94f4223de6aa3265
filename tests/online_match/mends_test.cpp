/*
 * Checks two-device edge cases: calls from the wrong sender, moves made by the countdown,
 * contested and vacated seats, a device that stalls between rounds, a player who leaves, and
 * emojis. Tests on MatchFlow let the master deal a real match or stop at seating. Tests on
 * Prepared seat both devices first, load one written position into both and hand over the turn, so
 * the outcome follows from a few known tiles. Most checks are repeated on both devices, since a
 * call accepted on one and refused on the other would split the match.
 */
#include <gtest/gtest.h>

#include "engine/presentation/emoji.h"
#include "engine/presentation/player_icon.h"
#include "platform/engine/game_object.h"
#include "tests/online_match/match_helpers.h"

namespace quarzel {
namespace {

using testing::Device;
using testing::Id;
using testing::MatchFlow;
using testing::Nickname;
using testing::OnlinePhase;
using testing::Player;
using testing::ScriptedStock;

// The lookup relies on DominoIdOf being the tile's index in the set. The set is built anew for
// each call and the tile is returned as a copy.
rules::Domino Tile(int a, int b) {
  return rules::MakeDominoSet()[static_cast<std::size_t>(Id(a, b))];
}

// A position in play: the centre double, both hands, the stock and the seat whose turn
// just ended (GiveTurn hands over to the other).
online::OnlineMatchState Position(int centre, const std::vector<std::pair<int, int>>& hand1,
                                  const std::vector<std::pair<int, int>>& hand2,
                                  const std::vector<std::pair<int, int>>& stock, Player lastTurn) {
  online::OnlineMatchState s;
  s.numberOfPlayers = 2;
  s.WinningPoints = 150;
  s.phase = OnlinePhase::Playing;
  // The one number names a double, so 6 puts 6-6 in the centre and leaves the arms empty.
  s.board.PlaceCenter(Tile(centre, centre));
  for (auto [a, b] : hand1)
    s.hands[0].push_back(Tile(a, b));
  for (auto [a, b] : hand2)
    s.hands[1].push_back(Tile(a, b));
  for (auto [a, b] : stock)
    s.DominoesDeck.push_back(Tile(a, b));
  // Passing Player2 therefore makes seat 1 the one to move once GiveTurn has run.
  s.turn = lastTurn;
  return s;
}

// Two seated devices in a room that never fills, so a prepared position runs on its own.
struct Prepared : MatchFlow {
  void SetUp() override {
    MatchFlow::SetUp();
    // This has to come before Seat(): with room for only two, the second arrival would fill the
    // room and a deal would replace the loaded position.
    relay.maxPlayers = 3;
    Seat();
    Step(2);
  }
  void Load(const online::OnlineMatchState& s) {
    first->Manager().LoadMatchState(s);
    // Both devices hold the position before either one gives the turn, so a move sent by the first
    // cannot meet a second device that still has the old state.
    second->Manager().LoadMatchState(s);
    first->Manager().GiveTurn();
    second->Manager().GiveTurn();
  }
  // Looks for the prefix shared by the two seats' move methods. It counts what was sent, so a move
  // that the devices refused is counted as well.
  int MovesSentBy(int actor) const {
    int n = 0;
    for (const auto& call : relay.sent)
      n += call.senderActor == actor && call.method.rfind("RPC_MovePayer", 0) == 0;
    return n;
  }
};

// ---- Sender stamps ------------------------------------------------------------------------

TEST_F(Prepared, AMoveForTheOtherSeatIsIgnoredEverywhereAndLoggedOnce) {
  Load(Position(6, {{6, 1}, {0, 0}}, {{6, 2}, {0, 1}}, {{3, 3}}, Player::Player2));
  Step(0.5);
  ASSERT_EQ(first->State().turn, Player::Player1);
  const auto before = first->State();
  // Apart from its sender the move is legal: it is seat 1's turn, and tile 1 is 6-1, which matches
  // the 6-6 centre. Only the sender's seat can be the ground for refusal.
  for (int i = 0; i < 5; ++i)
    second->room.SendCall(online::kMatchViewId, "RPC_MovePayer1Dominoe",
                          {RoomValue(std::string("UP")), RoomValue(1)}, RpcTarget::All, false);
  Step(0.5);
  for (Device* d : {first.get(), second.get()}) {
    EXPECT_EQ(d->State().Hand(Player::Player1).size(), before.Hand(Player::Player1).size());
    EXPECT_TRUE(d->State().board.upDominoes.empty());
    EXPECT_EQ(d->Manager().Rejections().Count(), 5U);
    // Five refusals are counted but share one log line, so repeats cannot fill the log.
    EXPECT_EQ(d->Manager().Rejections().LinesWritten(), 1U);
  }
}

TEST_F(Prepared, DealMessagesFromADeviceThatIsNotTheMasterAreIgnored) {
  Load(Position(6, {{6, 1}, {0, 0}}, {{6, 2}, {0, 1}}, {{3, 3}}, Player::Player2));
  Step(0.5);
  const auto before = first->State();
  second->room.SendCall(online::kMatchViewId, "RPC_StartGame",
                        {RoomValue(std::string("TwoPlayersGame")), RoomValue(5)}, RpcTarget::All,
                        false);
  second->room.SendCall(online::kMatchViewId, "RPC_SetAllPlayerDominoDeck", {RoomValue(4)},
                        RpcTarget::Others, false);
  second->room.SendCall(online::kMatchViewId, "RPC_DistributeDominoesAndStartGame", {},
                        RpcTarget::All, false);
  // Two seconds leave time for a start or deal that was wrongly accepted to show its effect.
  Step(2);
  EXPECT_EQ(first->State().phase, OnlinePhase::Playing);
  EXPECT_EQ(first->State().WinningPoints, before.WinningPoints);
  EXPECT_EQ(first->State().DominoesDeck.size(), before.DominoesDeck.size());
  EXPECT_EQ(first->State().Hand(Player::Player1).size(), before.Hand(Player::Player1).size());
  // The stock call goes to Others, which still includes the master, so all three calls reach the
  // first device.
  EXPECT_EQ(first->Manager().Rejections().Count(), 3U);
  EXPECT_EQ(first->host.balanceWrites.size(), 0U) << "a forged start takes no fee";
}

// ---- Countdown ----------------------------------------------------------------------------

struct ArmCase {
  Player seat;
  const char* arm;
};

class AutomaticMove : public Prepared, public ::testing::WithParamInterface<ArmCase> {};

TEST_P(AutomaticMove, ATileThatFitsDownAndRightGoesToTheSeatsFirstArm) {
  const ArmCase c = GetParam();
  const bool seat1 = c.seat == Player::Player1;
  Device& owner = seat1 ? *first : *second;
  // Set before Load, because the countdown starts when the turn is given.
  owner.host.turnTime = 3;
  const std::vector<std::pair<int, int>> fits{{5, 3}, {0, 0}};
  const std::vector<std::pair<int, int>> other{{4, 4}, {0, 1}};
  // For seat 2 the hands trade places and Player1 is passed as the last turn, so the seat under
  // test is the one to move and holds the only tile matching 5-5.
  Load(Position(5, seat1 ? fits : other, seat1 ? other : fits, {{2, 2}},
                seat1 ? Player::Player2 : Player::Player1));
  // The countdown is 3 seconds: at 2.9 only the centre may lie on the table, and at 3.4 the tile
  // must have been placed.
  Step(2.9);
  EXPECT_EQ(first->State().board.CountOpenEnds(), 0);
  Step(0.5);
  for (Device* d : {first.get(), second.get()}) {
    const auto arm = *rules::FromName<rules::Arm>(c.arm);
    ASSERT_EQ(d->State().board.ArmDominoes(arm).size(), 1U) << c.arm;
    EXPECT_EQ(d->State().board.ArmDominoes(arm)[0].name, "5-3");
    EXPECT_EQ(d->Manager().Rejections().Count(), 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(BothSeats, AutomaticMove,
                         ::testing::Values(ArmCase{Player::Player1, "RIGHT"},
                                           ArmCase{Player::Player2, "DOWN"}));

TEST_F(Prepared, ACountdownLeftRunningByAPassNeverMovesTheNextSeat) {
  first->host.turnTime = 3;
  // Seat 1 holds 9 tiles and nothing fits: it passes; its countdown runs out in seat 2's turn.
  Load(Position(6, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}},
                {{6, 1}, {4, 4}}, {{5, 5}}, Player::Player2));
  // Seat 1 has passed by 2.5 seconds, and the next wait carries the clock beyond the 3 seconds of
  // its countdown while seat 2 has the turn.
  Step(2.5);
  ASSERT_EQ(first->State().turn, Player::Player2);
  Step(3);
  // Counting sent moves catches a late one even if both devices refused it and their hands stayed
  // the same.
  EXPECT_EQ(MovesSentBy(first->room.actorNumber), 0);
  for (Device* d : {first.get(), second.get()}) {
    EXPECT_EQ(d->State().Hand(Player::Player2).size(), 2U);
    EXPECT_EQ(d->State().turn, Player::Player2);
  }
}

TEST_F(Prepared, ACountdownThatRunsOutWhileDrawingMovesOnceATileFits) {
  first->host.turnTime = 1;
  // Only 6-2 in the stock matches 6-6. It lies in the middle, so it is the second tile drawn from
  // either end, and the countdown of 1 second has to wait for it.
  Load(Position(6, {{0, 0}, {1, 0}}, {{6, 1}, {4, 4}}, {{3, 3}, {6, 2}, {5, 5}}, Player::Player2));
  Step(8);
  // Exactly one move: the expired countdown must neither be lost nor fire again after the
  // placement.
  EXPECT_EQ(MovesSentBy(first->room.actorNumber), 1);
  for (Device* d : {first.get(), second.get()}) {
    EXPECT_EQ(d->State().board.CountOpenEnds() > 0, true);
    EXPECT_EQ(d->State().turn, Player::Player2);
    EXPECT_EQ(d->Manager().Rejections().Count(), 0U);
  }
}

// ---- Seats ----------------------------------------------------------------------------------

TEST_F(MatchFlow, TwoDevicesClaimingAtTheSameMomentTakeDifferentSeats) {
  relay.Join(first->room);
  relay.Join(second->room);
  // Both rooms are joined before either player object starts, so each device makes its claim
  // without having seen the other's.
  first->table.gameSetup->PlayerObjectStarted(1000);
  second->table.gameSetup->PlayerObjectStarted(1001);
  Step(3);
  EXPECT_EQ(first->room.nickName, "PLAYER1");
  EXPECT_EQ(second->room.nickName, "PLAYER2");
  for (Device* d : {first.get(), second.get()}) {
    // The actor numbers follow the order of joining, and the lower one keeps seat 1 on both
    // devices.
    EXPECT_EQ(d->table.gameSetup->Seats().HolderOf(Nickname::PLAYER1)->actorNumber, 1);
    EXPECT_EQ(d->table.gameSetup->Seats().HolderOf(Nickname::PLAYER2)->actorNumber, 2);
  }
}

TEST_F(MatchFlow, AnAnnouncementForAHeldSeatIsRefusedOnEveryDevice) {
  Seat();
  Step(2);
  // The second device already holds seat 2 and now announces itself for seat 1, whose holder is
  // still in the room.
  second->room.SendCall(online::kSeatViewId, "SetUpPlayerIcon",
                        {RoomValue(std::string("PLAYER1")), RoomValue(std::string("Mallory")),
                         RoomValue(1001), RoomValue()},
                        RpcTarget::All, true);
  Step(1);
  EXPECT_EQ(second->seats.opponent, "Player 2") << "a refused announcement names no opponent";
  for (Device* d : {first.get(), second.get()}) {
    EXPECT_EQ(d->table.gameSetup->Seats().NameOf(Nickname::PLAYER1), "Player 1");
    EXPECT_EQ(d->table.gameSetup->Seats().HolderOf(Nickname::PLAYER1)->actorNumber, 1);
  }
}

TEST_F(MatchFlow, ASeatWhoseHolderLeftIsTakenByTheNextArrival) {
  // This is a relay room without a device around it, so it has to announce seat 2 by itself
  // further down.
  testing::RelayRoom gone(relay, first->engine);
  first->Arrive(relay, 1000);
  Step(1.5);
  relay.Join(gone);
  gone.SendCall(online::kSeatViewId, "SetUpPlayerIcon",
                {RoomValue(std::string("PLAYER2")), RoomValue(std::string("Gone")), RoomValue(1001),
                 RoomValue()},
                RpcTarget::All, true);
  Step(0.5);
  relay.Leave(gone);
  // The second device arrives only after the holder has left. If seat 2 were still marked as held,
  // it could not become PLAYER2.
  second->Arrive(relay, 1002);
  Step(2);
  EXPECT_EQ(second->room.nickName, "PLAYER2");
  EXPECT_EQ(first->table.gameSetup->Seats().NameOf(Nickname::PLAYER2), "Player 2");
  EXPECT_EQ(second->table.gameSetup->Seats().NameOf(Nickname::PLAYER2), "Player 2");
}

TEST_F(MatchFlow, ALateArrivalReceivesBothSeatAnnouncementsAndTheRoomKey) {
  // The names, the user id and the key are filled in before Arrive, because the seat announcement
  // and the key are sent from them.
  first->seats.roomKey = "ROOM-77";
  first->seats.roomType = "Private";
  first->seats.username = "Ann";
  first->seats.userId = "uid-ann";
  first->Arrive(relay, 1000);
  Step(20);
  second->Arrive(relay, 1001);
  Step(2);
  EXPECT_EQ(first->seats.roomKeyPanels, std::vector<std::string>{"ROOM-77"});
  EXPECT_EQ(second->seats.roomKey, "ROOM-77");
  const auto& seats = second->table.gameSetup->Seats();
  EXPECT_EQ(seats.NameOf(Nickname::PLAYER1), "Ann");
  EXPECT_EQ(seats.HolderOf(Nickname::PLAYER1)->dataBaseID, "uid-ann");
  EXPECT_EQ(seats.NameOf(Nickname::PLAYER2), "Player 2");
  EXPECT_EQ(second->seats.avatarRequests, std::vector<std::string>{"uid-ann"});
  EXPECT_EQ(second->seats.resultNames[0], "Ann");
}

// ---- Round reset ------------------------------------------------------------------------

TEST_F(MatchFlow, TheNextStockArrivingBeforeTheRoundResetIsKept) {
  // The higher target keeps the first round from deciding the match, so there is a RoundOver phase
  // and a next stock to wait for.
  first->host.winningPoints = 150;
  Seat();
  ASSERT_TRUE(PlayUntil([&] { return first->State().phase == OnlinePhase::RoundOver; }));
  // The second device stalls while the master clears its table and sends the next stock.
  for (double t = 0; t < 2.5; t += dt)
    first->engine.Frame(dt);
  // Confirms the stall: only the first engine has run, so the second device still has its own
  // reset ahead of it when the next stock comes in.
  ASSERT_EQ(second->State().phase, OnlinePhase::RoundOver);
  Step(4);  // the second device catches up before anybody plays
  ASSERT_EQ(second->State().phase, OnlinePhase::Playing);
  // If the late reset had wiped the stock that came early, the second device would hold fewer
  // tiles than the first.
  EXPECT_EQ(
      second->State().Hand(Player::Player1).size() + second->State().Hand(Player::Player2).size(),
      first->State().Hand(Player::Player1).size() + first->State().Hand(Player::Player2).size());
  ASSERT_TRUE(
      PlayUntil([&] { return !first->host.results.empty() && !second->host.results.empty(); }));
  // The stall may shift when the second device applies an event, but not the order or content of
  // its log.
  EXPECT_EQ(firstLog.lines, secondLog.lines);
  EXPECT_EQ(first->host.results, second->host.results);
}

// ---- Flow edges ---------------------------------------------------------------------------

TEST_F(MatchFlow, TheOpeningSixSixInSeatTwosHand) {
  first->Manager().SetShuffleSource(ScriptedStock(
      {Id(6, 5), Id(0, 0), Id(1, 0), Id(2, 0), Id(2, 1), Id(3, 0), Id(3, 1), Id(6, 6)}));
  Seat();
  // PlayUntil looks every quarter second, so it stops soon after the opening, while the turn still
  // belongs to seat 2, which opened.
  ASSERT_TRUE(PlayUntil([&] { return second->State().board.HasCenter(); }, 30));
  for (Device* d : {first.get(), second.get()}) {
    EXPECT_EQ(d->State().board.centerDomino.name, "6-6");
    EXPECT_EQ(d->State().turn, Player::Player2);
  }
  // The opening seat keeps the turn for a short pause; after 2.1 seconds it must have passed to
  // seat 1, and only that seat gets its tile buttons.
  Step(2.1);
  for (Device* d : {first.get(), second.get()})
    EXPECT_EQ(d->State().turn, Player::Player1);
  EXPECT_TRUE(first->Manager().TileButtonsShown());
  EXPECT_FALSE(second->Manager().TileButtonsShown());
  ASSERT_FALSE(secondLog.lines.empty());
}

TEST_F(MatchFlow, APlayerLeavingMidMatchHandsTheWinToTheOther) {
  Seat();
  ASSERT_TRUE(PlayUntil([&] { return first->State().phase == OnlinePhase::Playing; }));
  Step(3);
  relay.Leave(second->room);
  Step(0.5);
  EXPECT_EQ(first->host.results, std::vector<std::string>{"PLAYER1"});
  EXPECT_EQ(first->host.messages, std::vector<std::string>{"Player 2 left the game"});
  // A countdown or turn left running would have 30 seconds to report a second result.
  Step(30);
  EXPECT_EQ(first->host.results.size(), 1U) << "the match flow stopped with the result";
}

TEST_F(MatchFlow, AnEmojiShowsOnTheSendersIconOnBothDevices) {
  Seat();
  Step(2);
  second->Manager().NetworkEmoji(2);
  Step(0.2);
  for (Device* d : {first.get(), second.get()}) {
    // Index 1 is seat 2, the seat of the device that sent the emoji.
    auto icon = d->Manager().Presenter()->Refs().seats[1].icon.lock();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->nickName, "PLAYER2");
    auto emoji = icon->playerEmoji.lock();
    ASSERT_TRUE(emoji);
    // The flag reads the other way round from its name: it is false while the emoji message is up,
    // and true on seat 1's icon, where nothing was shown.
    EXPECT_FALSE(emoji->show);
    EXPECT_TRUE(emoji->emojiMsg.lock()->ActiveSelf());
    auto seat1 = d->Manager().Presenter()->Refs().seats[0].icon.lock()->playerEmoji.lock();
    EXPECT_TRUE(seat1->show);
  }
  // An emoji naming a seat its sender does not hold shows nowhere.
  second->room.SendCall(online::kMatchViewId, "NetworkEmojiRPC",
                        {RoomValue(1), RoomValue(std::string("PLAYER1"))}, RpcTarget::All, false);
  Step(0.2);
  // Still true, so the refused emoji never opened on seat 1's icon.
  EXPECT_TRUE(first->Manager().Presenter()->Refs().seats[0].icon.lock()->playerEmoji.lock()->show);
}

}  // namespace
}  // namespace quarzel
