/*
 * Walks the app from the splash to the menu and on through its screens, checking which ones show,
 * what they say and what survives a reload of the first scene. Exclusive screens replace each
 * other through ActivateSpecificScreen, while overlays are switched on and off over the menu with
 * ActivateScreen and DeactivateScreen. Most tests begin with ToMainMenu and then press controls by
 * path. After a change made behind the menu's back, such as a sign-in, they activate the menu
 * again, because it reads that state when it is shown.
 */
#include "app/game_screen.h"
#include "app/screens/rules_screen_handler.h"
#include "app/screens/splash_screen_handler.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

using Navigation = ShellApp;

TEST_F(Navigation, SplashHandsOverToTheMainMenuAfterThreeSeconds) {
  EXPECT_TRUE(Showing(GameScreens::SplashScreen));
  EXPECT_EQ(TextAt("Canvas/SplashScreen/Title"), "QUARZEL");
  // Taken from the handler's own clock reading, so the test does not go stale when the year
  // changes.
  const std::string year = std::to_string(SplashScreenHandler::CurrentYear());
  EXPECT_NE(TextAt("Canvas/SplashScreen/Footer").find(year), std::string::npos)
      << TextAt("Canvas/SplashScreen/Footer");
  auto bar = [this] {
    return engine->Find("Canvas/SplashScreen/ProgressBar")->GetComponent<Image>()->fillAmount;
  };
  // Half of the three seconds gives a half-full bar. At 2.9 s it is nearly full with the splash
  // still up, and at 3.1 s the menu has taken over.
  Run(1.5);
  EXPECT_NEAR(bar(), 0.5F, 0.05F) << "the bar fills with the way to the menu";
  Run(1.4);
  EXPECT_GT(bar(), 0.9F);
  EXPECT_TRUE(Showing(GameScreens::SplashScreen)) << "handed over early";
  EXPECT_FALSE(Showing(GameScreens::MainScreen));
  Run(0.2);
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  EXPECT_FALSE(Showing(GameScreens::SplashScreen));
}

TEST_F(Navigation, EveryScreenIsCreatedOnceAndExactlyOneExclusiveScreenShows) {
  ToMainMenu();
  // With one entry per screen value and each value found below, no screen can be missing or made
  // twice.
  EXPECT_EQ(Ui().UIScreensReferences.size(), static_cast<std::size_t>(kGameScreensCount));
  for (int i = 0; i < kGameScreensCount; ++i) {
    const auto screen = static_cast<GameScreens>(i);
    GameObject* root = Ui().Screen(screen);
    ASSERT_NE(root, nullptr) << ToName(screen);
    // The paths used for presses contain the screen's name, so the root object has to carry it.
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
  // Each case closes its overlay before the next begins, since the next press needs the menu
  // uncovered.
  for (const Case& c : cases) {
    Press(c.open);
    EXPECT_TRUE(Showing(c.overlay)) << c.open;
    EXPECT_TRUE(Showing(GameScreens::MainScreen)) << "an overlay switched the menu off";
    Press(c.close);
    EXPECT_FALSE(Showing(c.overlay)) << c.close;
    EXPECT_TRUE(Showing(GameScreens::MainScreen));
  }
  // The table has already opened the quit dialog and answered No, so this shows that No asks for
  // nothing.
  EXPECT_FALSE(device.QuitRequested());
  Press("Canvas/MainScreen/QuitButton");
  Press("Canvas/QuitScreen/Panel/YesButton");
  EXPECT_TRUE(device.QuitRequested());
}

TEST_F(Navigation, AnOverlayShownTwiceIsNotAnimatedAgain) {
  ToMainMenu();
  Ui().ActivateScreen(GameScreens::RulesScreen);
  // Long enough for the enter animation to end; otherwise the second call could not be told from
  // the first animation still running.
  Run(1.0);
  GameObject* rules = Ui().Screen(GameScreens::RulesScreen);
  GameObject* panel = rules->Find("Panel");
  ASSERT_NE(panel, nullptr);
  ASSERT_FALSE(engine->Tweens().IsTweening(*panel));
  Ui().ActivateScreen(GameScreens::RulesScreen);
  EXPECT_FALSE(engine->Tweens().IsTweening(*panel));
  Ui().DeactivateScreen(GameScreens::RulesScreen);
  Ui().ActivateScreen(GameScreens::RulesScreen);
  EXPECT_TRUE(engine->Tweens().IsTweening(*panel)) << "a fresh show animates";
  // No frame has run since the screen was shown, so the panel is still at its start, one canvas
  // height of 1280 below its resting place.
  EXPECT_EQ(panel->transform.localPosition.y, -1280.0F) << "a move starts from its starting value";
  // 640 is half the canvas height: the screen's root is already centred and only the panel inside
  // it moves.
  EXPECT_EQ(rules->transform.localPosition.y, 640.0F) << "the dimming covers the screen at once";
}

TEST_F(Navigation, TheRulesScrollToTheirLastLineWithBoldHeadings) {
  ToMainMenu();
  Press("Canvas/MainScreen/HowToPlayButton");
  // Lets the panel arrive, so that the pointer position used below lies over the list.
  Run(1.0);
  GameObject* list = engine->Find("Canvas/RulesScreen/Panel/RulesList");
  ASSERT_NE(list, nullptr);
  auto* scroll = list->GetComponent<ScrollList>();
  ASSERT_NE(scroll, nullptr);
  // Without overflow there would be nothing to scroll, and the checks below would prove nothing.
  ASSERT_GT(scroll->MaxOffset(), 0.0F) << "the text is longer than the panel";
  // The wheel over the text scrolls it (the list is a press target of its own).
  InputEvent wheel;
  wheel.type = InputEvent::Type::Wheel;
  // A negative wheel value moves towards the end of the text, so the offset grows. The pointer is
  // moved in the same step, ahead of the wheel, to put it over the list.
  wheel.wheelY = -2;
  harness->Step({InputEvent::Pointer(InputEvent::Type::PointerMove, {360, 600}), wheel});
  EXPECT_GT(scroll->ScrollOffset(), 0.0F);
  scroll->SetScrollOffset(scroll->MaxOffset());
  // The content is positioned during a frame, so one has to pass before its place is measured.
  harness->Step();
  GameObject* content = list->Find("Content");
  ASSERT_NE(content, nullptr);
  const auto& sections = RulesScreenHandler::Sections();
  const std::string last = std::to_string(sections.size() - 1);
  GameObject* body = content->Find("Body" + last);
  ASSERT_NE(body, nullptr);
  // The last paragraph's box ends inside the list once scrolled to the end.
  const float bottom = content->transform.localPosition.y + body->transform.localPosition.y -
                       body->transform.size.y / 2;
  // Positions are measured from the list's centre with y pointing up, which puts its lower edge at
  // minus half its height.
  EXPECT_GE(bottom, -list->transform.size.y / 2);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    auto* heading = content->Find("Heading" + std::to_string(i))->GetComponent<Text>();
    EXPECT_TRUE(heading->bold);
    EXPECT_EQ(heading->text, sections[i].heading);
    EXPECT_FALSE(content->Find("Body" + std::to_string(i))->GetComponent<Text>()->bold);
  }
}

TEST(RulesText, ParagraphBoxesGrowWithTheirWrappedLines) {
  const std::string word = "domino ";
  // Heights are compared with one another and not with fixed numbers, so the line spacing can
  // change without breaking the test.
  EXPECT_FLOAT_EQ(RulesScreenHandler::WrappedHeight("five", 580, 25),
                  RulesScreenHandler::WrappedHeight("a b c", 580, 25))
      << "one short line either way";
  std::string longer;
  for (int i = 0; i < 40; ++i)
    longer += word;
  // The height of a single line serves as the unit. The long text is 40 * 7 = 280 characters, and
  // six lines of it would hold about 47 each.
  const float one = RulesScreenHandler::WrappedHeight("five", 580, 25);
  const float many = RulesScreenHandler::WrappedHeight(longer, 580, 25);
  EXPECT_GE(many, 6 * one) << "280 characters wrap onto at least six lines at 580 units";
  EXPECT_GT(RulesScreenHandler::WrappedHeight(longer, 300, 25), many) << "narrower is taller";
}

TEST_F(Navigation, ShowingTheMenuAgainRerunsItsSetUp) {
  ToMainMenu();
  EXPECT_TRUE(Active("Canvas/MainScreen/LoginButton"));
  SignIn("ada");
  // A choice left from an earlier game, put in place so that clearing it can be seen.
  Game().GameType = "OfflinePlayerVsAI";
  Game().NumberOfPlayers = "TwoPlayersGame";
  // The menu is already the current screen; activating it again must still run its set-up.
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  harness->Step();
  EXPECT_FALSE(Active("Canvas/MainScreen/LoginButton"));
  EXPECT_TRUE(Active("Canvas/MainScreen/ProfileButton"));
  // The button shows the name in capitals, whatever the case it was signed in with.
  EXPECT_EQ(TextAt("Canvas/MainScreen/ProfileButton/Name"), "ADA");
  EXPECT_FALSE(Game().GameType.has_value()) << "the menu clears the chosen game";
  EXPECT_FALSE(Game().NumberOfPlayers.has_value());
}

TEST_F(Navigation, ReloadingTheFirstSceneKeepsTheScreensAndTheFirstManagers) {
  ToMainMenu();
  // The addresses are remembered because the reload builds a second set of managers, which must
  // give way to these.
  UIManager* first = &Ui();
  GameObject* mainScreen = Ui().Screen(GameScreens::MainScreen);
  engine->LoadScene(kFirstSceneIndex);
  harness->Step(2);
  EXPECT_EQ(UIManager::Instance(), first);
  EXPECT_EQ(Ui().Screen(GameScreens::MainScreen), mainScreen);
  int canvases = 0;
  int uiManagers = 0;
  // Kept objects and newly loaded ones are both roots, so a surviving duplicate would raise these
  // counts to 2.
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
    // The player is signed out as well, yet the message is about the connection and no sign-in
    // opens: the connection is checked first.
    Press(entry);
    EXPECT_TRUE(Showing(GameScreens::MainScreen)) << entry;
    EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), "Internet connection interrupted");
    EXPECT_FALSE(Showing(GameScreens::LoginAndRegistrationScreen));
  }
  // Only the flag is set and no server is involved; the menu goes by this flag.
  Game().connectedToRoomServer = true;
  Press("Canvas/MainScreen/PlayOnlineButton");
  EXPECT_TRUE(Showing(GameScreens::LoginAndRegistrationScreen)) << "signed out goes to sign-in";
  // The sign-in overlay is closed by hand, because the sign-in below does not go through its form.
  Ui().DeactivateScreen(GameScreens::LoginAndRegistrationScreen);
  SignIn("ada");
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  Press("Canvas/MainScreen/PlayOnlineButton");
  EXPECT_TRUE(Showing(GameScreens::OnlineMultiplayerScreen));
  // Exactly one, so the three refused presses before it created no match.
  EXPECT_EQ(wallet.matchesCreated, 1);
  EXPECT_TRUE(Active("Canvas/OnlineMultiplayerScreen/RoomsPanel/NoRoomsText"));
  Press("Canvas/OnlineMultiplayerScreen/BackButton");
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
}

TEST_F(Navigation, TheDimmedRanksSayWhyTheyDoNotOpen) {
  ToMainMenu();
  Press("Canvas/MainScreen/LeaderboardButton");
  // Signed out, the button still takes the press, but it answers with a message and opens nothing.
  EXPECT_FALSE(Showing(GameScreens::LeaderboardScreen));
  EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), "Sign in to see the ranks");
  SignIn("ada");
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  harness->Step();
  EXPECT_FALSE(Active("Canvas/MainScreen/LeaderboardButton/SignInHint"));
  Press("Canvas/MainScreen/LeaderboardButton");
  // The room server is not connected in this test, so the ranks need a signed-in player but no
  // connection.
  EXPECT_TRUE(Showing(GameScreens::LeaderboardScreen));
}

TEST_F(Navigation, ADialogDimsTheBannerAndKeepsPressesFromIt) {
  ToMainMenu();
  // The banner has its own canvas, outside the one that holds the screens, so a dialog's own
  // dimming does not reach it and a shade on the banner has to do that.
  ads->LoadBannerNow();
  Run(0.5);
  ASSERT_TRUE(Active("AdsCanvas/Banner"));
  EXPECT_FALSE(Active("AdsCanvas/Banner/RulesScreenShade"));
  Press("Canvas/MainScreen/HowToPlayButton");
  EXPECT_TRUE(Active("AdsCanvas/Banner/RulesScreenShade"));
  GameObject* shade = engine->Find("AdsCanvas/Banner/RulesScreenShade");
  // The shade matches the banner's size, so no strip is left uncovered to take a press.
  EXPECT_EQ(shade->transform.size, engine->Find("AdsCanvas/Banner")->transform.size);
  EXPECT_TRUE(shade->GetComponent<Image>()->raycastTarget) << "the banner takes no press";
  Press("Canvas/RulesScreen/Panel/CloseButton");
  // The shade goes with its dialog; left on, it would keep blocking the banner on the menu.
  EXPECT_FALSE(Active("AdsCanvas/Banner/RulesScreenShade"));
}

}  // namespace
}  // namespace quarzel::test
