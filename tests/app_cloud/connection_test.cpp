#include <string>

#include "app/preference_manager.h"
#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

constexpr const char* kNetwork = "Canvas/SettingsScreen/NetworkSettingsPanel/";
constexpr const char* kNoConnection = "Internet connection interrupted";

using ConnectionKeeper = CloudShellApp;

TEST_F(ConnectionKeeper, FirstConnectionUsesAndStoresTheDefaultRegion) {
  ToMainMenuConnected();
  EXPECT_EQ(PreferenceManager::Server(), "eu");
  EXPECT_EQ(Game().serverName, "eu");
}

// While the server is away the menu and the settings say so; once it is back on the same
// port the app connects again on its own.
TEST_F(ConnectionKeeper, OutageIsToldAndReconnectsOnItsOwn) {
  ToMainMenuConnected();
  StopServer();
  ASSERT_TRUE(Until([this] { return !Game().connectedToRoomServer; }, 10));
  EXPECT_FALSE(services().room->IsConnected());

  ASSERT_TRUE(Press("Canvas/MainScreen/PlayMasterButton"));
  EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), kNoConnection);
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  ASSERT_TRUE(Press("Canvas/MainScreen/PlayOnlineButton"));
  EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), kNoConnection);

  ASSERT_TRUE(Press("Canvas/MainScreen/SettingsButton"));
  ASSERT_TRUE(Press("Canvas/SettingsScreen/NetworkSettingsButton"));
  ASSERT_TRUE(Press(std::string(kNetwork) + "CurrentRegion/DropDownButton"));
  ASSERT_TRUE(Press(std::string(kNetwork) + "DropDownMenu/Server_jp"));
  EXPECT_EQ(TextAt("Canvas/SettingsScreen/MessagePanel/Text"), kNoConnection);
  EXPECT_EQ(PreferenceManager::Server(), "eu") << "a refused change keeps the region";

  StartServer();
  ASSERT_TRUE(server->Started());
  ASSERT_TRUE(Until([this] { return Game().connectedToRoomServer; }, 10));
}

// Every region the settings screen offers is one the server accepts: picking it
// reconnects there, stores it, marks it and shows a measured ping.
TEST_F(ConnectionKeeper, EveryOfferedRegionConnectsThroughTheSettingsScreen) {
  ToMainMenuConnected();
  ASSERT_TRUE(Press("Canvas/MainScreen/SettingsButton"));
  ASSERT_TRUE(Press("Canvas/SettingsScreen/NetworkSettingsButton"));
  const struct {
    const char* token;
    const char* shown;
  } regions[] = {{"us", "USA, East"}, {"usw", "USA, West"},    {"asia", "Asia"},
                 {"jp", "Japan"},     {"sa", "South America"}, {"eu", "Europe"}};
  for (const auto& r : regions) {
    SCOPED_TRACE(r.token);
    if (!Active(std::string(kNetwork) + "DropDownMenu")) {
      ASSERT_TRUE(Press(std::string(kNetwork) + "CurrentRegion/DropDownButton"));
    }
    ASSERT_TRUE(Press(std::string(kNetwork) + "DropDownMenu/Server_" + r.token));
    ASSERT_TRUE(
        Until([&] { return Game().connectedToRoomServer && Game().serverName == r.token; }, 10));
    EXPECT_EQ(PreferenceManager::Server(), r.token);
    EXPECT_EQ(TextAt(std::string(kNetwork) + "CurrentRegion/CountryName"), r.shown);
    EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
  }
  // The ping line follows the measured round trip once a pong has come back.
  ASSERT_TRUE(Until([this] { return services().room->RoundTripMs() > 0; }, 10));
  Wait(1.5);
  EXPECT_EQ(TextAt(std::string(kNetwork) + "PingText"),
            "Ping: " + std::to_string(services().room->RoundTripMs()) + "ms");
}

}  // namespace
}  // namespace quarzel::test
