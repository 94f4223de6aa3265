/*
 * Walks the app shell through its screens and overlays twice, once in the Light theme and once in
 * the Dark, and saves a numbered shot at each stop. Both passes run in one test on one engine, so
 * the second starts from whatever the first left behind and has to reset the sign-in, the
 * connection and the splash itself. Screens are reached by pressing the real buttons where
 * possible, while wallet, room, match and ad states are written into the test doubles just before
 * the shot that needs them. After both passes, an optional step joins matching light and dark
 * shots into one sheet.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <functional>

#include "app/ads/house_ad_provider.h"
#include "app/ports/master_mode_port.h"
#include "app/screens/main_screen_handler.h"
#include "app/screens/offline_game_play_screen_handler.h"
#include "app/screens/settings_screen_handler.h"
#include "platform/engine/image.h"
#include "platform/engine/text_input.h"
#include "tests/app_shell/gallery_shots.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// Renders every screen and overlay in both themes into $QUARZEL_SCREENS_DIR (the
// docs/screens script sets it); skipped in ordinary test runs.
class ScreenGallery : public ScreenGalleryOf<ShellApp> {
 protected:
  // Side-by-side light and dark halves of every shot, for looking them over at once.
  void SavePairs(const std::filesystem::path& pairs) {
    // Parent folders are made as well, and a folder that already exists is accepted, so a repeated
    // run writes over the sheets of the same name.
    std::filesystem::create_directories(pairs);
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
      const std::string name = entry.path().filename().string();
      // Starting from the light shots alone visits a pair once. The prefix is six characters long,
      // so substr(6) turns "light-01-splash" into "01-splash", from which both the dark name and
      // the sheet name are built.
      if (name.rfind("light-", 0) != 0)
        continue;
      SDL_Surface* light = IMG_Load(entry.path().c_str());
      SDL_Surface* dark = IMG_Load((out / ("dark-" + name.substr(6))).c_str());
      // The sheet is 720 by 640 pixels, exactly two halves of 360 by 640 next to each other.
      SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 720, 640, 32, SDL_PIXELFORMAT_RGBA32);
      // IMG_Load returns null for a file that is missing or can't be read, so a light shot with no
      // dark partner gives no sheet and the loop goes on.
      if (light != nullptr && dark != nullptr && sheet != nullptr) {
        SDL_Rect left{0, 0, 360, 640};
        SDL_Rect right{360, 0, 360, 640};
        // A null source rectangle takes the whole shot, which is stretched to its half.
        // Proportions are kept only for shots of 9 to 16, the shape of 360 by 640.
        SDL_BlitScaled(light, nullptr, sheet, &left);
        SDL_BlitScaled(dark, nullptr, sheet, &right);
        IMG_SavePNG(sheet, (pairs / name.substr(6)).c_str());
      }
      // SDL_FreeSurface accepts null, so these three calls also cover a pair that failed to load.
      SDL_FreeSurface(light);
      SDL_FreeSurface(dark);
      SDL_FreeSurface(sheet);
    }
  }
};

TEST_F(ScreenGallery, EveryScreenInBothThemes) {
  // The recording provider holds ad requests until the test answers them. Calling done on the
  // latest banner and interstitial request hands over a creative, which needs both requests to
  // have been made during Start.
  ads->banners.back().done(HouseAdProvider::MakeCreative(0, 720, 112, true));
  ads->interstitials.back().done(HouseAdProvider::MakeCreative(1, 600, 860, false));
  Felt();
  harness->Step();
  for (const char* mode : {"Light", "Dark"}) {
    Theme(mode);
    // The Light pass ends signed in and connected, so both are undone here; otherwise the Dark
    // pass would not show the signed-out menu.
    PreferenceManager::Username("");
    Game().connectedToRoomServer = false;
    // The splash plays by itself only once, after Start. The Light pass catches it 0.2 seconds in
    // and then waits it out; the Dark pass has to bring up the splash and the menu by hand.
    if (std::string(mode) == "Light") {
      Run(0.2);
      Shot("01-splash");
      Run(3.0);
    } else {
      Ui().ActivateSpecificScreen(GameScreens::SplashScreen);
      Shot("01-splash");
      Ui().ActivateSpecificScreen(GameScreens::MainScreen);
    }
    Shot("02-main-signed-out");
    Ui().ActivateScreen(GameScreens::LoginAndRegistrationScreen);
    Run(0.5);
    // A field being typed in: its frame and caret.
    harness->Click("Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/EmailInput");
    harness->Run(0.6);
    harness->Type("ada@example");
    Shot("03-login-overlay", 0.2);
    Press("Canvas/LoginAndRegistrationScreen/Panel/CloseButton");
    Press("Canvas/MainScreen/PlayOnlineButton");
    Run(0.2);
    Shot("04-main-message");
    Run(4.0);

    SignIn("Ada Lovelace");
    PreferenceManager::Email("ada@example.org");
    PreferenceManager::TotalGamesPlayed(42);
    PreferenceManager::Wins(17);
    wallet.coins = 1250;
    wallet.maxFee = 500;
    // The wallet's fields are set directly, so the event is raised by hand to tell listeners about
    // the new balance.
    wallet.coinUpdate.Raise();
    Game().connectedToRoomServer = true;
    room.connected = true;
    // Feeds the ping text of the network settings, photographed later in this pass.
    room.roundTrip = 38;
    PreferenceManager::Server("eu");
    Ui().ActivateSpecificScreen(GameScreens::MainScreen);
    Shot("05-main-signed-in");
    Press("Canvas/MainScreen/ProfileButton");
    Shot("06-profile-overlay");
    Press("Canvas/ProfileScreen/Panel/CloseButton");
    Press("Canvas/MainScreen/CoinsChip/PayinButton");
    Shot("07-coin-packages");
    Press("Canvas/MainScreen/IAP_panel/CloseButton");
    Press("Canvas/MainScreen/HowToPlayButton");
    Shot("08-rules-overlay");
    Press("Canvas/RulesScreen/Panel/CloseButton");
    Press("Canvas/MainScreen/AboutUsButton");
    Shot("09-about-overlay");
    Press("Canvas/AboutUsScreen/Panel/CloseButton");
    Press("Canvas/MainScreen/QuitButton");
    Shot("10-quit-overlay");
    Press("Canvas/QuitScreen/Panel/NoButton");

    // The result shots below end matches at 105 and 100 points.
    PreferenceManager::WinningPoints(100);
    Press("Canvas/MainScreen/PlayOfflineButton");
    Shot("11-select-seats-offline");
    Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/BackButton");
    Press("Canvas/MainScreen/PlayMasterButton");
    // 900 is above the wallet's maxFee of 500, though the 1250 coins would cover it, so the press
    // below is refused and the seat panel stays open for the shot.
    engine->Find("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/EntryFeeAmount")
        ->GetComponent<TextInput>()
        ->SetText("900");
    Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/FourPlayersButton");
    // Pressed again, the refused fee is selected for typing over.
    harness->Click(
        "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/EntryFeeAmount");
    Shot("12-select-seats-master-fee-refused");
    // 50 is within both the limit of 500 and the 1250 coins, so the same button now starts the
    // match.
    engine->Find("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/EntryFeeAmount")
        ->GetComponent<TextInput>()
        ->SetText("50");
    Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/FourPlayersButton");
    Run(0.1);
    Shot("13-offline-match-start");
    Run(3.0);
    Press("Canvas/OfflineGamePlayScreen/LeaveGameButton");
    Shot("14-offline-leave-panel");
    Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/NoButton");
    // The double plays no game, so the points are written first and the result is then announced
    // through the sink. Player1 has 105, past the 100 set above, and wins.
    match.points = {105, 60, 85, 40};
    match.sink->DisplayResult("Player1");
    Shot("15-offline-result-master-win");
    Press("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton");
    // Switched off so that the next match is an ordinary one. The seat panel is skipped this time,
    // which is why the number of players is set directly as well.
    services().masterMode->SetMasterModePlaying(false);
    Game().NumberOfPlayers = "ThreePlayersGame";
    Ui().ActivateSpecificScreen(GameScreens::OfflineGamePlayScreen);
    Run(3.1);
    // Player2 reaches exactly 100 while Player1 stands at 35, which gives the losing panel. The
    // fourth value is left at 0 in this match of three.
    match.points = {35, 100, 70, 0};
    match.sink->DisplayResult("Player2");
    Shot("16-offline-result-loss");
    Press("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton");
    Run(0.6);
    // An interstitial may come up on the way home. It would lie over the menu and its settings
    // button, so it is closed if it is there.
    if (Ads().RegularAdShowing())
      Ads().CloseRegularAd();

    Press("Canvas/MainScreen/SettingsButton");
    Shot("17-settings-game");
    Press("Canvas/SettingsScreen/NetworkSettingsButton");
    Run(0.5);
    // Called directly so that the region row shows the stored server, "eu", before the shot.
    Ui().Handler<SettingsScreenHandler>(GameScreens::SettingsScreen)->UpdateServer();
    Shot("18-settings-network");
    Press("Canvas/SettingsScreen/NetworkSettingsPanel/CurrentRegion/DropDownButton");
    Shot("19-settings-regions");
    // Without the connection, picking a region brings up a message instead of a reconnect, and
    // that message is what the next shot needs.
    Game().connectedToRoomServer = false;
    Press("Canvas/SettingsScreen/NetworkSettingsPanel/DropDownMenu/Server_jp");
    Run(0.1);
    Shot("20-settings-message");
    Press("Canvas/SettingsScreen/GameSettingsButton");
    // The tab change cancelled the hide; a tab change keeps a message up until the next.
    Ui().Handler<SettingsScreenHandler>(GameScreens::SettingsScreen)->HideMessage();
    Run(0.5);  // the message slides away from over the back button
    Press("Canvas/SettingsScreen/BackButton");

    Game().connectedToRoomServer = true;
    Press("Canvas/MainScreen/PlayOnlineButton");
    Shot("21-online-lobby");
    Press("Canvas/OnlineMultiplayerScreen/CreatePrivateRoomButton");
    Shot("22-online-create-private-room");
    Press("Canvas/OnlineMultiplayerScreen/CreatePrivateRoomPanel/Panel/CloseButton");
    Press("Canvas/OnlineMultiplayerScreen/BackButton");
    Press("Canvas/MainScreen/LeaderboardButton");
    Shot("23-leaderboard");
    Ui().ActivateSpecificScreen(GameScreens::OnlineGamePlayScreen);
    Shot("24-online-match-frame");
    Ui().ActivateSpecificScreen(GameScreens::MainScreen);
    // The menu is brought back first, so the busy overlay is photographed over it and not over the
    // match frame.
    Ui().ActivateScreen(GameScreens::LoadingScreen);
    Shot("25-busy-overlay");
    Ui().ActivateSpecificScreen(GameScreens::MainScreen);
    ads->interstitials.back().done(HouseAdProvider::MakeCreative(2, 600, 860, false));
    Ads().DisplayRegularAd();
    Run(0.6);
    Shot("26-interstitial");
    // Closed here so that the Dark pass does not begin underneath the ad.
    Ads().CloseRegularAd();
  }
  // Runs after the loop because a sheet needs the files of both themes. An unset or empty variable
  // skips the step.
  if (const char* pairs = std::getenv("QUARZEL_SCREENS_PAIRS"); pairs != nullptr && *pairs != '\0')
    SavePairs(pairs);
}

}  // namespace
}  // namespace quarzel::test
