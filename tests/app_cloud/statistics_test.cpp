#include <optional>
#include <string>

#include "app/preference_manager.h"
#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

class Statistics : public CloudShellApp {
 protected:
  void PlayOfflineMatchWonBy(const std::string& winner) {
    ASSERT_TRUE(Press("Canvas/MainScreen/PlayOfflineButton"));
    ASSERT_TRUE(Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/TwoPlayersButton"));
    ASSERT_TRUE(Showing(GameScreens::OfflineGamePlayScreen));
    Run(3.2);
    ASSERT_NE(match.sink, nullptr);
    match.sink->DisplayResult(winner);
    harness->Step();
    ASSERT_TRUE(Press("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton"));
  }
};

// Games and wins are counted on the device first, then the stored totals are written to
// the player's cloud record.
TEST_F(Statistics, OfflineGamesAndWinsReachTheCloudRecord) {
  ToMainMenuConnected();
  const std::string uid = RegisterPlayer("Ada", "ada@example.com", "correct horse");
  ASSERT_FALSE(uid.empty());
  PlayOfflineMatchWonBy("Player1");
  PlayOfflineMatchWonBy("Player2");
  EXPECT_EQ(PreferenceManager::TotalGamesPlayed(), 2);
  EXPECT_EQ(PreferenceManager::Wins(), 1);
  std::optional<User> user;
  ASSERT_TRUE(Until([&] {
    user = ReadUser(uid);
    return user && user->totalGamesPlayed == 2 && user->wins == 1;
  }));
}

// With the server away the counts stay on the device; the next write after it is back
// sends the totals stored at that moment, so nothing counted offline is lost.
TEST_F(Statistics, CountsMadeDuringAnOutageArriveWithTheNextWrite) {
  ToMainMenuConnected();
  const std::string uid = RegisterPlayer("Bea", "bea@example.com", "correct horse");
  ASSERT_FALSE(uid.empty());
  StopServer();
  PlayOfflineMatchWonBy("Player1");
  EXPECT_EQ(PreferenceManager::TotalGamesPlayed(), 1);
  EXPECT_EQ(PreferenceManager::Wins(), 1);
  StartServer();
  ASSERT_TRUE(Until([this] { return Game().connectedToRoomServer; }, 10));
  PlayOfflineMatchWonBy("Player1");
  std::optional<User> user;
  ASSERT_TRUE(Until([&] {
    user = ReadUser(uid);
    return user && user->totalGamesPlayed == 2 && user->wins == 2;
  }));
}

// The online screen's earned-coins total goes to the player's cloud record as written.
TEST_F(Statistics, TheEarnedCoinsTotalReachesTheCloudRecord) {
  ToMainMenuConnected();
  const std::string uid = RegisterPlayer("Cid", "cid@example.com", "correct horse");
  ASSERT_FALSE(uid.empty());
  std::optional<CloudResult> result;
  cloudStats.UpdateTotalEarnedCoins(70, [&](CloudResult r) { result = r; });
  ASSERT_TRUE(Until([&] { return result.has_value(); }));
  EXPECT_EQ(*result, CloudResult::Successfull);
  std::optional<User> user;
  ASSERT_TRUE(Until([&] {
    user = ReadUser(uid);
    return user && user->TotalEarnedCoins == 70;
  }));
}

}  // namespace
}  // namespace quarzel::test
