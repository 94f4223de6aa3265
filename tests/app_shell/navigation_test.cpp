#include "app/game_screen.h"
#include "app/screens/splash_screen_handler.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

using Navigation = ShellApp;

TEST_F(Navigation, SplashHandsOverToTheMainMenuAfterThreeSeconds) {
  EXPECT_TRUE(Showing(GameScreens::SplashScreen));
  EXPECT_EQ(TextAt("Canvas/SplashScreen/Title"), "QUARZEL");
  const std::string year = std::to_string(SplashScreenHandler::CurrentYear());
  EXPECT_NE(TextAt("Canvas/SplashScreen/Footer").find(year), std::string::npos)
      << TextAt("Canvas/SplashScreen/Footer");
  Run(2.9);
  EXPECT_TRUE(Showing(GameScreens::SplashScreen)) << "handed over early";
  EXPECT_FALSE(Showing(GameScreens::MainScreen));
  Run(0.2);
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  EXPECT_FALSE(Showing(GameScreens::SplashScreen));
}

TEST_F(Navigation, EveryScreenIsCreatedOnceAndExactlyOneExclusiveScreenShows) {
  ToMainMenu();
  EXPECT_EQ(Ui().UIScreensReferences.size(), static_cast<std::size_t>(kGameScreensCount));
  for (int i = 0; i < kGameScreensCount; ++i) {
    const auto screen = static_cast<GameScreens>(i);
    GameObject* root = Ui().Screen(screen);
    ASSERT_NE(root, nullptr) << ToName(screen);
    EXPECT_EQ(root->Name(), ToName(screen));
    EXPECT_EQ(root->GetComponent<GameScreen>()->MyName, screen);
  }
  Press("Canvas/MainScreen/SettingsButton");
  int showing = 0;
  for (int i = 0; i < kGameScreensCount; ++i)
    showing += Showing(static_cast<GameScreens>(i)) ? 1 : 0;
  EXPECT_EQ(showing, 1);
  EXPECT_TRUE(Showing(GameScreens::SettingsScreen));
}

TEST_F(Navigation, OverlaysStackOnTheMenuAndCloseThemselves) {
  ToMainMenu();
  struct Case {
    const char* open;
    GameScreens overlay;
    const char* close;
  };
  const Case cases[] = {
      {"Canvas/MainScreen/HowToPlayButton", GameScreens::RulesScreen,
       "Canvas/RulesScreen/Panel/CloseButton"},
      {"Canvas/MainScreen/AboutUsButton", GameScreens::AboutUsScreen,
       "Canvas/AboutUsScreen/Panel/CloseButton"},
      {"Canvas/MainScreen/QuitButton", GameScreens::QuitScreen, "Canvas/QuitScreen/Panel/NoButton"},
      {"Canvas/MainScreen/LoginButton", GameScreens::LoginAndRegistrationScreen,
       "Canvas/LoginAndRegistrationScreen/Panel/CloseButton"},
  };
  for (const Case& c : cases) {
    Press(c.open);
    EXPECT_TRUE(Showing(c.overlay)) << c.open;
    EXPECT_TRUE(Showing(GameScreens::MainScreen)) << "an overlay switched the menu off";
    Press(c.close);
    EXPECT_FALSE(Showing(c.overlay)) << c.close;
    EXPECT_TRUE(Showing(GameScreens::MainScreen));
  }
  EXPECT_FALSE(device.QuitRequested());
  Press("Canvas/MainScreen/QuitButton");
  Press("Canvas/QuitScreen/Panel/YesButton");
  EXPECT_TRUE(device.QuitRequested());
}

TEST_F(Navigation, AnOverlayShownTwiceIsNotAnimatedAgain) {
  ToMainMenu();
  Ui().ActivateScreen(GameScreens::RulesScreen);
  Run(1.0);
  GameObject* rules = Ui().Screen(GameScreens::RulesScreen);
  ASSERT_FALSE(engine->Tweens().IsTweening(*rules));
  Ui().ActivateScreen(GameScreens::RulesScreen);
  EXPECT_FALSE(engine->Tweens().IsTweening(*rules));
  Ui().DeactivateScreen(GameScreens::RulesScreen);
  Ui().ActivateScreen(GameScreens::RulesScreen);
  EXPECT_TRUE(engine->Tweens().IsTweening(*rules)) << "a fresh show animates";
  EXPECT_EQ(rules->transform.localPosition.y, -640.0F) << "a move starts from its starting value";
}

TEST_F(Navigation, ShowingTheMenuAgainRerunsItsSetUp) {
  ToMainMenu();
  EXPECT_TRUE(Active("Canvas/MainScreen/LoginButton"));
  SignIn("ada");
  Game().GameType = "OfflinePlayerVsAI";
  Game().NumberOfPlayers = "TwoPlayersGame";
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  harness->Step();
  EXPECT_FALSE(Active("Canvas/MainScreen/LoginButton"));
  EXPECT_TRUE(Active("Canvas/MainScreen/ProfileButton"));
  EXPECT_EQ(TextAt("Canvas/MainScreen/ProfileButton/Name"), "ADA");
  EXPECT_FALSE(Game().GameType.has_value()) << "the menu clears the chosen game";
  EXPECT_FALSE(Game().NumberOfPlayers.has_value());
}

TEST_F(Navigation, ReloadingTheFirstSceneKeepsTheScreensAndTheFirstManagers) {
  ToMainMenu();
  UIManager* first = &Ui();
  GameObject* mainScreen = Ui().Screen(GameScreens::MainScreen);
  engine->LoadScene(kFirstSceneIndex);
  harness->Step(2);
  EXPECT_EQ(UIManager::Instance(), first);
  EXPECT_EQ(Ui().Screen(GameScreens::MainScreen), mainScreen);
  int canvases = 0;
  int uiManagers = 0;
  for (const auto& root : engine->Roots()) {
    canvases += root->Name() == "Canvas" ? 1 : 0;
    uiManagers += root->Name() == "UIManager" ? 1 : 0;
  }
  EXPECT_EQ(canvases, 1);
  EXPECT_EQ(uiManagers, 1) << "the second copy did not destroy itself";
}

TEST_F(Navigation, OnlineEntriesNeedAConnectionAndThenASignedInPlayer) {
  ToMainMenu();
  for (const char* entry :
       {"Canvas/MainScreen/PlayMasterButton", "Canvas/MainScreen/PlayOnlineButton"}) {
    Press(entry);
    EXPECT_TRUE(Showing(GameScreens::MainScreen)) << entry;
    EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), "Internet connection interrupted");
    EXPECT_FALSE(Showing(GameScreens::LoginAndRegistrationScreen));
  }
  Game().connectedToRoomServer = true;
  Press("Canvas/MainScreen/PlayOnlineButton");
  EXPECT_TRUE(Showing(GameScreens::LoginAndRegistrationScreen)) << "signed out goes to sign-in";
  Ui().DeactivateScreen(GameScreens::LoginAndRegistrationScreen);
  SignIn("ada");
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  Press("Canvas/MainScreen/PlayOnlineButton");
  EXPECT_TRUE(Showing(GameScreens::OnlineMultiplayerScreen));
  EXPECT_EQ(wallet.matchesCreated, 1);
  EXPECT_TRUE(Active("Canvas/OnlineMultiplayerScreen/RoomsPanel/NoRoomsText"));
  Press("Canvas/OnlineMultiplayerScreen/BackButton");
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
}

}  // namespace
}  // namespace quarzel::test
