#include <gmock/gmock.h>
#include <signal.h>

#include <string>

#include "app/preference_manager.h"
#include "app/screens/online_game_play_screen_handler.h"
#include "app/ui_manager.h"
#include "engine/game_manager.h"
#include "engine/presentation/dynamic_image.h"
#include "engine/presentation/emoji.h"
#include "engine/presentation/player_icon.h"
#include "engine/rules/domino.h"
#include "online/match/online_dominoes_game_play_manager.h"
#include "online/network/network_manager.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/text.h"
#include "tests/app_online/online_apps.h"

namespace quarzel::test {
namespace {

using online::OnlinePhase;
using rules::Arm;
using rules::Player;

int Id(int a, int b) {
  return rules::DominoIdOf(a, b);
}

// Seat 2 opens with 6-6; seat 1 holds 6-5 and 6-4, seat 2 also 6-3 and 6-2: both have sixes
// to play on every arm after the opening.
std::vector<int> SixSixInSeatTwo() {
  return {Id(6, 5), Id(6, 4), Id(0, 0), Id(1, 0), Id(2, 0), Id(2, 1), Id(3, 0),
          Id(6, 6), Id(6, 3), Id(6, 2), Id(1, 1), Id(4, 1), Id(5, 1), Id(3, 3)};
}

class OnlineMatch : public OnlineApps {
 protected:
  // A creates a public room for 10 coins, B joins it from the lobby; both on the table.
  void Meet(rules::RandomRange stock = SeededStock(7)) {
    CreateRoom(*a, "10");
    SetStock(*a, std::move(stock));
    JoinRoom(*b);
  }
  bool Dealt() {
    return State(*a).phase == OnlinePhase::Playing && State(*b).phase == OnlinePhase::Playing;
  }
  std::size_t Placements(ShellDevice& d) { return LogOf(d).placements.size(); }
};

// A whole match between two apps: both apply the same deals, draws, passes and placements
// (the board, both hand sizes and both scores agree after every placement); each pays the
// fee once, the winner receives twice the fee, and each writes its own record.
TEST_F(OnlineMatch, AWholeMatchPlaysInStepAndSettlesFeeAndPrize) {
  if (!ScreensDir().empty()) {
    // The pictures show both themes at once.
    b->On([] {
      PreferenceManager::Mode("Dark");
      GameManager::Instance()->ModeChange.Raise();
    });
  }
  Meet();
  // Seats by admission order, names on every icon and panel on both apps.
  ASSERT_TRUE(Play([&] { return OwnSeat(*a) == "PLAYER1" && OwnSeat(*b) == "PLAYER2"; }, 10));
  for (ShellDevice* d : {a.get(), b.get()}) {
    ASSERT_TRUE(Play([&] { return SeatLine(*d, 1) == "bob|bob :|shown"; }, 10));
    EXPECT_EQ(SeatLine(*d, 0), "ann|ann :|shown");
    EXPECT_EQ(SeatLine(*d, 2), "|Player :|hidden");
  }
  ASSERT_TRUE(Play([&] { return Dealt(); }, 20));
  if (!ScreensDir().empty()) {
    Play([&] { return Placements(*a) >= 3; }, 120);
    Settle(1.5);
    Shot(*a, "online-match-a");
    Shot(*b, "online-match-b");
  }
  ASSERT_TRUE(Play([&] { return !LogOf(*a).winner.empty() && !LogOf(*b).winner.empty(); }, 3600))
      << "no winner after an hour of game time";
  ASSERT_TRUE(Play([&] { return ResultShowing(*a) && ResultShowing(*b); }, 5));

  const MatchLog& la = LogOf(*a);
  const MatchLog& lb = LogOf(*b);
  EXPECT_GE(la.placements.size(), 4U);
  EXPECT_EQ(la.lines, lb.lines);
  ASSERT_FALSE(la.winner.empty());
  EXPECT_EQ(la.winner, lb.winner);

  ShellDevice& winner = la.winner == "PLAYER1" ? *a : *b;
  ShellDevice& loser = la.winner == "PLAYER1" ? *b : *a;
  for (ShellDevice* d : {a.get(), b.get()}) {
    ASSERT_FALSE(d->wallet.balanceWrites.empty());
    EXPECT_EQ(d->wallet.balanceWrites.front(), 90) << "the fee is taken at the start";
    EXPECT_THAT(d->wallet.balanceWrites, ::testing::Each(::testing::Ge(90))) << "and only once";
    EXPECT_EQ(d->wallet.record.entryFee, 10);
  }
  EXPECT_EQ(winner.wallet.coins, 110);
  EXPECT_EQ(loser.wallet.coins, 90);
  EXPECT_EQ(winner.wallet.record.matchWinOrLose, "Win");
  EXPECT_EQ(winner.wallet.record.coinsAfter, 110);
  EXPECT_EQ(loser.wallet.record.matchWinOrLose, "Lose");
  EXPECT_EQ(loser.wallet.record.coinsAfter, 90);
  EXPECT_EQ(a->wallet.record.playWithBotorPlayer, "bob");
  EXPECT_EQ(b->wallet.record.playWithBotorPlayer, "ann");
  if (!ScreensDir().empty()) {
    Settle();
    Shot(winner, "online-result-won");
    Shot(loser, "online-result-lost");
  }
}

// A player who leaves mid-match hands the other the win, with the leaver's name.
TEST_F(OnlineMatch, APlayerLeavingMidMatchHandsTheOtherTheWin) {
  Meet();
  ASSERT_TRUE(Play([&] { return Dealt() && Placements(*a) >= 2; }, 120));
  ASSERT_TRUE(Press(*b, std::string(kMatch) + "LeaveGameButton"));
  if (!ScreensDir().empty()) {
    Settle(0.5);
    Shot(*b, "online-leave-panel");
  }
  ASSERT_TRUE(Press(*b, std::string(kMatch) + "LeaveGamePanel/Panel/YesButton"));
  EXPECT_EQ(b->wallet.record.matchWinOrLose, "Leave");
  ASSERT_TRUE(Until([&] { return !InRoom(*b); }, 10));
  // Back on the menu the online table is put away and the offline one draws again.
  ASSERT_TRUE(Until([&] { return b->Showing(static_cast<int>(GameScreens::MainScreen)); }, 10));
  EXPECT_TRUE(b->Get([&] {
    const Camera* main = Engine::Current()->MainCamera();
    return main != nullptr && main != TableOf(*b).manager->Presenter()->Refs().camera.lock().get();
  }));
  EXPECT_FALSE(b->Get([&] {
    auto hud = TableOf(*b).manager->Presenter()->Refs().hud.lock();
    return hud && hud->ActiveInHierarchy();
  }));
  ASSERT_TRUE(Play([&] { return ResultShowing(*a); }, 10));
  EXPECT_EQ(MatchMessage(*a), "bob left the game");
  EXPECT_EQ(a->wallet.record.matchWinOrLose, "Win");
  EXPECT_EQ(a->wallet.coins, 110);
  EXPECT_EQ(b->wallet.coins, 90);
  if (!ScreensDir().empty()) {
    Settle();
    Shot(*a, "online-opponent-left");
  }
}

// The server dies mid-match: each app shows the other of the two seats as winner and the
// connection message; neither is paid.
TEST_F(OnlineMatch, TheServerDyingMidMatchGivesEachTheOtherSeat) {
  Meet();
  ASSERT_TRUE(Play([&] { return Dealt() && Placements(*a) >= 1; }, 120));
  server->Stop(SIGKILL);
  ASSERT_TRUE(Play([&] { return ResultShowing(*a) && ResultShowing(*b); }, 30));
  for (ShellDevice* d : {a.get(), b.get()}) {
    EXPECT_EQ(MatchMessage(*d), "Internet connection interrupted");
    EXPECT_EQ(d->wallet.record.matchWinOrLose, "Lose") << "each sees the other seat win";
    EXPECT_EQ(d->wallet.coins, 90);
  }
  if (!ScreensDir().empty()) {
    Settle();
    Shot(*a, "online-connection-lost");
  }
}

// B arrives after A's seat announcement and room key were sent: the room replays them, so
// B shows both seats and stores the key; A shows the key panel of its private room.
TEST_F(OnlineMatch, ALateArrivalReceivesBothSeatsAndTheRoomKey) {
  b->On([] { PreferenceManager::RoomKey("old-key"); });
  CreateRoom(*a, "10", "Friends42");
  ASSERT_TRUE(Play([&] { return OwnSeat(*a) == "PLAYER1"; }, 10));
  ASSERT_TRUE(Play([&] { return SeatLine(*a, 0) == "ann|ann :|shown"; }, 5));
  if (!ScreensDir().empty()) {
    Settle(0.5);
    Shot(*a, "online-room-key");
  }
  JoinRoom(*b, "Friends42");
  ASSERT_TRUE(Play([&] { return SeatLine(*b, 1) == "bob|bob :|shown"; }, 10));
  EXPECT_EQ(SeatLine(*b, 0), "ann|ann :|shown");
  EXPECT_EQ(b->Get([] { return PreferenceManager::RoomKey(); }), "Friends42");
  ASSERT_TRUE(Play([&] { return SeatLine(*a, 1) == "bob|bob :|shown"; }, 10));
}

// An emoji picked on B's own icon shows on B's seat icon on both apps, for 2 seconds.
TEST_F(OnlineMatch, AnEmojiShowsOnTheSendersIconOnBothApps) {
  Meet();
  ASSERT_TRUE(Play([&] { return Dealt(); }, 20));
  const auto bubble = [](ShellDevice& d, int seat) {
    return d.Get([&d, seat] {
      auto icon =
          TableOf(d).manager->Presenter()->Refs().seats[static_cast<std::size_t>(seat)].icon.lock();
      auto emoji = icon ? icon->playerEmoji.lock() : nullptr;
      auto msg = emoji ? emoji->emojiMsg.lock() : nullptr;
      return msg != nullptr && msg->ActiveInHierarchy();
    });
  };
  // B's own icon (seat 2) opens the picking panel; its third emoji goes to the room.
  ASSERT_TRUE(b->Get([&] {
    auto icon = TableOf(*b).manager->Presenter()->Refs().seats[1].icon.lock();
    const auto at = icon ? ScreenCentreOf(*Engine::Current(), icon->Object()) : std::nullopt;
    return at && b->Drive().ClickAt(*at);
  }));
  ASSERT_TRUE(b->Get([&] {
    auto icon = TableOf(*b).manager->Presenter()->Refs().seats[1].icon.lock();
    auto emoji = icon ? icon->playerEmoji.lock() : nullptr;
    auto panel = emoji ? emoji->showEmojiPanel.lock() : nullptr;
    if (!panel || !panel->ActiveInHierarchy() || panel->ChildCount() < 3)
      return false;
    const auto at = ScreenCentreOf(*Engine::Current(), *panel->Child(2));
    return at && b->Drive().ClickAt(*at);
  }));
  ASSERT_TRUE(Play([&] { return bubble(*a, 1) && bubble(*b, 1); }, 2));
  EXPECT_FALSE(bubble(*a, 0));
  EXPECT_FALSE(bubble(*b, 0));
  EXPECT_TRUE(Play([&] { return !bubble(*a, 1) && !bubble(*b, 1); }, 3));
}

// Nobody presses: after the turn time each seat's own app moves for it, seat 1 trying the
// right arm first and seat 2 the down arm. The opening 6-6 is in seat 2's hand, so seat 2
// opens and the first turn is seat 1's, whose tile buttons show only on its own app.
TEST_F(OnlineMatch, TheTurnTimeMovesEachSeatByItsArmOrder) {
  Meet(ScriptedStock(SixSixInSeatTwo()));
  ASSERT_TRUE(Play([&] { return Dealt() && State(*a).board.HasCenter(); }, 30, false));
  for (ShellDevice* d : {a.get(), b.get()}) {
    EXPECT_EQ(State(*d).board.centerDomino.name, "6-6");
    EXPECT_EQ(LogOf(*d).opener, Player::Player2);
  }
  ASSERT_TRUE(Play([&] { return State(*a).turn == Player::Player1 && State(*a).awaitingPlacement; },
                   5, false));
  EXPECT_TRUE(a->Get([&] { return TableOf(*a).manager->TileButtonsShown(); }));
  EXPECT_FALSE(b->Get([&] { return TableOf(*b).manager->TileButtonsShown(); }));
  ASSERT_TRUE(Play([&] { return Placements(*a) >= 2 && Placements(*b) >= 2; }, 60, false));
  for (ShellDevice* d : {a.get(), b.get()}) {
    const auto& moves = LogOf(*d).moves;
    EXPECT_EQ(moves[0], std::make_pair(Player::Player1, Arm::Right));
    EXPECT_EQ(moves[1], std::make_pair(Player::Player2, Arm::Down));
  }
  EXPECT_EQ(LogOf(*a).placements, LogOf(*b).placements);
}

// A signed-out player sits as "Player 1" with no account: pressing that icon says "No Stats
// Found"; a signed-in seat's icon opens its cloud profile on the other app, without the
// address.
TEST_F(OnlineMatch, SeatIconsOpenProfilesAndASignedOutSeatHasNone) {
  a->On([] { PreferenceManager::Username(""); });
  Meet();
  for (ShellDevice* d : {a.get(), b.get()}) {
    ASSERT_TRUE(Play([&] { return SeatLine(*d, 1) == "bob|bob :|shown"; }, 10));
    EXPECT_EQ(SeatLine(*d, 0), "Player 1|Player 1 :|shown");
  }
  const auto pressIcon = [](ShellDevice& d, int seat) {
    return d.Get([&d, seat] {
      auto icon =
          TableOf(d).manager->Presenter()->Refs().seats[static_cast<std::size_t>(seat)].icon.lock();
      auto avatar = icon ? icon->avatarImage.lock() : nullptr;
      const auto at = avatar ? ScreenCentreOf(*Engine::Current(), avatar->Object()) : std::nullopt;
      return at && d.Drive().ClickAt(*at);
    });
  };
  ASSERT_TRUE(pressIcon(*b, 0));
  EXPECT_EQ(MatchMessage(*b), "No Stats Found");
  ASSERT_TRUE(pressIcon(*a, 1));
  const auto profileName = [](ShellDevice& d) {
    return d.Get([]() -> std::string {
      auto* screen = UIManager::Instance()->Handler<OnlineGamePlayScreenHandler>(
          GameScreens::OnlineGamePlayScreen);
      auto panel = screen->ProfilePanel.lock();
      auto name = screen->Profile().usernameText.lock();
      if (!panel || !panel->ActiveInHierarchy() || !name)
        return "";
      return name->GetComponent<Text>()->text;
    });
  };
  ASSERT_TRUE(Play([&] { return !profileName(*a).empty(); }, 10));
  EXPECT_EQ(profileName(*a), "BOB");
  EXPECT_FALSE(a->Get([] {
    auto* screen = UIManager::Instance()->Handler<OnlineGamePlayScreenHandler>(
        GameScreens::OnlineGamePlayScreen);
    auto email = screen->Profile().emailText.lock();
    return email && email->ActiveInHierarchy();
  })) << "bob's address is his own: no e-mail line";
  EXPECT_FALSE(a->Showing(static_cast<int>(GameScreens::LoadingScreen)));
  EXPECT_EQ(MatchMessage(*a), "");
  if (!ScreensDir().empty()) {
    Settle(0.5);
    Shot(*a, "online-seat-profile");
  }
}

}  // namespace
}  // namespace quarzel::test
