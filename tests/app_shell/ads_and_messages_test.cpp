/*
 * Drives the whole app shell and checks what reaches the fixture's advert service, message panels,
 * link and share outlets and audio. The tests move between screens by pressing controls by path or
 * by asking the screen manager directly, and let game time pass with Run, so the four-second
 * messages need no real waiting. A banner is visible only when it has loaded and a screen has
 * asked for it, so tests about visibility settle the load first and then move through the screens.
 */
#include "app/screens/main_screen_handler.h"
#include "app/screens/settings_screen_handler.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/image.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

using AdsAndMessages = ShellApp;

TEST_F(AdsAndMessages, TheServiceStartsWithTheUnitIdentifiersOfTheSettings) {
  EXPECT_EQ(ads->initialised, 1);
  ASSERT_EQ(ads->banners.size(), 1U);
  ASSERT_EQ(ads->interstitials.size(), 1U);
  EXPECT_EQ(ads->banners[0].unitId, services().settings.bannerADID);
  EXPECT_EQ(ads->interstitials[0].unitId, services().settings.regularADID);
  EXPECT_FALSE(ads->banners[0].unitId.empty());
}

// The platform is changed between Stop and Start because the unit identifiers are handed to the
// service while the app starts.
TEST_F(AdsAndMessages, OnIPhoneTheUnitIdentifiersAreEmpty) {
  Stop();
  defaults.services.settings.platform = "iPhone";
  Start();
  EXPECT_EQ(Ads().bannerADID, "");
  EXPECT_EQ(ads->banners.at(0).unitId, "");
  EXPECT_EQ(ads->interstitials.at(0).unitId, "");
}

TEST_F(AdsAndMessages, TheBannerFollowsEveryMomentOfTheTable) {
  // Loading comes first, so every later check depends on the screens alone and not on a banner
  // that is still missing.
  ads->LoadBannerNow();
  EXPECT_FALSE(Ads().BannerVisible()) << "shown before any screen asked";
  ToMainMenu();
  EXPECT_TRUE(Ads().BannerVisible()) << "main menu";

  Press("Canvas/MainScreen/LoginButton");
  EXPECT_FALSE(Ads().BannerVisible()) << "login overlay";
  Press("Canvas/LoginAndRegistrationScreen/Panel/CloseButton");
  EXPECT_TRUE(Ads().BannerVisible()) << "login overlay closed";

  SignIn("ada");
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  Press("Canvas/MainScreen/ProfileButton");
  EXPECT_FALSE(Ads().BannerVisible()) << "profile overlay";
  Press("Canvas/ProfileScreen/Panel/CloseButton");
  EXPECT_TRUE(Ads().BannerVisible());

  auto* menu = Ui().Handler<MainScreenHandler>(GameScreens::MainScreen);
  menu->DisplayErrorMessage("Something went wrong");
  EXPECT_FALSE(Ads().BannerVisible()) << "message on the main menu";
  // Just over the four seconds a message stays; hiding the message is what brings the banner back.
  Run(4.1);
  EXPECT_TRUE(Ads().BannerVisible()) << "message hidden on the main menu";

  Press("Canvas/MainScreen/SettingsButton");
  EXPECT_TRUE(Ads().BannerVisible()) << "settings";
  Ui().Handler<SettingsScreenHandler>(GameScreens::SettingsScreen)->DisplayErrorMessage("x");
  EXPECT_FALSE(Ads().BannerVisible()) << "message on settings";
  Run(4.1);
  EXPECT_TRUE(Ads().BannerVisible());
  Press("Canvas/SettingsScreen/BackButton");

  // Hidden by hand before each of the next screens, so a visible banner can only come from the
  // activation under test and not be left over from the screen before.
  Ads().HideBannerAd();
  Game().connectedToRoomServer = true;
  Ui().ActivateSpecificScreen(GameScreens::OnlineMultiplayerScreen);
  EXPECT_TRUE(Ads().BannerVisible()) << "online lobby";
  Ads().HideBannerAd();
  Ui().ActivateSpecificScreen(GameScreens::LeaderboardScreen);
  EXPECT_TRUE(Ads().BannerVisible()) << "leaderboard while connected";
  // Starts hidden again: without a connection the leaderboard must not ask for the banner, so it
  // stays as it was.
  Ads().HideBannerAd();
  Game().connectedToRoomServer = false;
  Ui().ActivateSpecificScreen(GameScreens::LeaderboardScreen);
  EXPECT_FALSE(Ads().BannerVisible()) << "leaderboard while not connected";

  // The menu shows the banner again, so the offline match screen has something to hide.
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  EXPECT_TRUE(Ads().BannerVisible());
  Press("Canvas/MainScreen/PlayOfflineButton");
  Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/TwoPlayersButton");
  EXPECT_FALSE(Ads().BannerVisible()) << "offline match screen";
  // The banner is already hidden here, so this checks that the online match screen does not bring
  // it back.
  Ui().ActivateSpecificScreen(GameScreens::OnlineGamePlayScreen);
  EXPECT_FALSE(Ads().BannerVisible()) << "online match screen";
  EXPECT_EQ(ads->banners.size(), 1U) << "the banner is made once";
}

TEST_F(AdsAndMessages, ABannerThatFailedToLoadNeverShows) {
  // The argument makes the load fail. The wish to show is kept apart from the load result, so
  // BannerWanted still turns true on the menu.
  ads->LoadBannerNow(false);
  ToMainMenu();
  EXPECT_TRUE(Ads().BannerWanted());
  EXPECT_FALSE(Ads().BannerVisible());
  EXPECT_EQ(ads->banners.size(), 1U) << "nothing retries";
}

TEST_F(AdsAndMessages, ALaterMessageCancelsThePendingHideAndStaysItsFullFourSeconds) {
  ToMainMenu();
  auto* menu = Ui().Handler<MainScreenHandler>(GameScreens::MainScreen);
  menu->DisplayErrorMessage("first");
  // The first message would hide at 4.0 s. The second replaces it at 2.0 s and is due to hide at
  // 6.0 s, so it must still show at 5.5 s and be gone at 6.1 s.
  Run(2.0);
  menu->DisplaySuccessMessage("second");
  EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), "second");
  Run(3.5);  // 5.5 s after the first, 3.5 s after the second
  EXPECT_TRUE(menu->Messages().IsShown()) << "the first message's hide cut the second short";
  Run(0.6);
  EXPECT_FALSE(menu->Messages().IsShown());
  // The icon follows the latest message: the success picture has replaced the error one and stays
  // set after the panel hides.
  EXPECT_EQ(engine->Find("Canvas/MainScreen/MessagePanel/Icon")->GetComponent<Image>()->picture,
            menu->Messages().successSprite);
}

TEST_F(AdsAndMessages, ATabChangeOnSettingsCancelsAPendingMessageHide) {
  ToMainMenu();
  Press("Canvas/MainScreen/SettingsButton");
  auto* settings = Ui().Handler<SettingsScreenHandler>(GameScreens::SettingsScreen);
  settings->DisplayErrorMessage("Internet connection interrupted");
  // Pressing the tab drops the scheduled hide but not the message, so 6.0 s later, well past the
  // usual four, the panel is still up.
  Press("Canvas/SettingsScreen/NetworkSettingsButton");
  Run(6.0);
  EXPECT_TRUE(settings->Messages().IsShown()) << "stays until the next message";
}

TEST_F(AdsAndMessages, AboutLinksOpenTheSettingsAddressesAndShareTheStorePage) {
  ToMainMenu();
  Press("Canvas/MainScreen/AboutUsButton");
  Press("Canvas/AboutUsScreen/Panel/PrivacyPolicyButton");
  Press("Canvas/AboutUsScreen/Panel/MoreGamesButton");
  Press("Canvas/AboutUsScreen/Panel/ShareButton");
  // The whole list is compared, so the order counts and the share button must not open an address
  // as well.
  EXPECT_EQ(device.openedUrls, (std::vector<std::string>{services().settings.privacyPolicyUrl,
                                                         services().settings.messagingChannelUrl}));
  ASSERT_EQ(share.shared.size(), 1U);
  EXPECT_EQ(share.shared[0].first, "Quarzel");
  EXPECT_EQ(share.shared[0].second, services().settings.storePageUrl);
  EXPECT_EQ(TextAt("Canvas/AboutUsScreen/Panel/Notice"), "Shared");
}

TEST_F(AdsAndMessages, AboutSaysWhereThePageIsWhetherABrowserOpensOrNot) {
  ToMainMenu();
  Press("Canvas/MainScreen/AboutUsButton");
  const std::string url = services().settings.privacyPolicyUrl;
  Press("Canvas/AboutUsScreen/Panel/PrivacyPolicyButton");
  EXPECT_EQ(TextAt("Canvas/AboutUsScreen/Panel/Notice"), "Opening in your browser: " + url);
  // From here the device refuses to open addresses. The notice must still carry the address, so
  // the player can reach the page another way.
  device.opensUrls = false;
  Press("Canvas/AboutUsScreen/Panel/PrivacyPolicyButton");
  EXPECT_EQ(TextAt("Canvas/AboutUsScreen/Panel/Notice"),
            "No browser could be opened. The page is at " + url);
  Press("Canvas/AboutUsScreen/Panel/CloseButton");
  Press("Canvas/MainScreen/AboutUsButton");
  EXPECT_EQ(TextAt("Canvas/AboutUsScreen/Panel/Notice"), "") << "a new visit starts clean";
}

TEST_F(AdsAndMessages, ButtonSoundsCutEachOtherOffAndTheEffectsVolumeLeavesTheMusic) {
  ToMainMenu();
  // Reaching the menu may already have played sounds, so the plays are counted from here.
  const std::size_t before = audio.played.size();
  Press("Canvas/MainScreen/HowToPlayButton");
  Press("Canvas/RulesScreen/Panel/CloseButton");
  ASSERT_EQ(audio.played.size(), before + 2);
  // One play for the opening press and one for the closing press, both with the same clip.
  EXPECT_EQ(audio.played[before].clip, audio.played[before + 1].clip);
  auto* sfx = AudioManager::Instance()->SFXAudioSource();
  auto* music = AudioManager::Instance()->BackgroundTrackAudioSource();
  ASSERT_NE(sfx, nullptr);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->IsPlaying());
  // Effects and music have separate sources, so silencing one must leave the other at its 0.8.
  AudioManager::Instance()->SetSFXVolume(0);
  EXPECT_FLOAT_EQ(sfx->Volume(), 0.0F);
  EXPECT_FLOAT_EQ(music->Volume(), 0.8F);
}

}  // namespace
}  // namespace quarzel::test
