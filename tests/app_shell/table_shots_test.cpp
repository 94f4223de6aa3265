/*
 * Plays a four-player offline match on the real table and saves a picture at chosen moments. Shoot
 * drives it all: it polls the table in small time steps, snaps each moment the first time it turns
 * up, and meanwhile plays the person's turns so that the match moves on. A second match with
 * master mode on then gives the running countdown and the leave panel.
 */
#include "app/ports/master_mode_port.h"
#include "app/shell_names.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/camera.h"
#include "tests/app_shell/gallery_shots.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// The shell over the real offline table.
class RealTableApp : public ShellApp {
 protected:
  void SetUp() override {
    realMatch = std::make_unique<OfflineMatchLink>(services());
    ShellApp::SetUp();
    // A fixed seed repeats the same random numbers from run to run; it is set once ShellApp::SetUp
    // has run.
    engine->Random().Seed(11);
  }
};

// The real table at the moments a player sees most, in both themes, into
// $QUARZEL_SCREENS_DIR as table-<theme>-<moment>.png (the docs/screens script sets it);
// skipped in ordinary test runs.
class TableShots : public ScreenGalleryOf<RealTableApp> {
 protected:
  OfflineDominoesGamePlayManager& Manager() { return *realMatch->Manager(); }
  // The table as it is this frame, as table-<theme>-<name>.png.
  void Snap(const std::string& name) {
    std::string error;
    const auto file = out / ("table-" + theme + "-" + name + ".png");
    // A failed ASSERT_TRUE returns from Snap alone, so Shoot goes on to the later pictures while
    // the test still ends as failed.
    ASSERT_TRUE(GalleryShots::Save(*engine, file, error)) << file << ": " << error;
  }
  // Picks the person's first fitting tile, so its targets show; true when one fits.
  bool PickFittingTile() {
    const auto& state = Manager().Match().State();
    const auto& hand = state.Hand(rules::Player::Player1);
    for (std::size_t k = 0; k < hand.size(); ++k) {
      for (rules::Arm arm : rules::kAllArms) {
        if (state.board.Fits(hand[k], arm)) {
          // Buttons count from 1 and the hand from 0, so hand[2] is clicked as button 3.
          Manager().OnDominoButtonClick(static_cast<int>(k) + 1);
          return true;
        }
      }
    }
    return false;
  }
  // Finishes what PickFittingTile began. movedForward is read as a place in the hand counted from
  // 1, so 3 means hand[2] and anything below 1 means no pick. The tile goes to the first arm in
  // kAllArms order that it fits.
  void PlayPicked() {
    const auto& state = Manager().Match().State();
    if (state.movedForward < 1)
      return;
    const auto& tile =
        state.Hand(rules::Player::Player1)[static_cast<std::size_t>(state.movedForward - 1)];
    for (rules::Arm arm : rules::kAllArms) {
      if (state.board.Fits(tile, arm)) {
        Manager().ConnectDominoRequest(std::string(rules::ToName(arm)));
        return;
      }
    }
  }
  void Shoot(const std::string& mode) {
    Theme(mode);
    PreferenceManager::WinningPoints(150);
    PreferenceManager::DifficultyMode("Easy");
    ToMainMenu();
    Press("Canvas/MainScreen/PlayOfflineButton");
    Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/FourPlayersButton");
    Run(3.1);
    bool scoring = false, roundEnd = false, zoomed = false, turn = false;
    auto cam = Manager().Presenter()->Refs().cameraObject.lock();
    // Ends once all four moments are saved or the result panel appears; the round limit stops a
    // match that never gets there.
    for (int i = 0; i < 40000 && !(scoring && roundEnd && zoomed && turn); ++i) {
      if (!scoring && Active("MatchTableHud/PointsGain")) {
        Run(0.35);
        Snap("scoring");
        scoring = true;
      }
      if (!roundEnd && Active("MatchTableHud/RoundBanner")) {
        Run(0.4);
        Snap("round-end");
        roundEnd = true;
      }
      if (Manager().TileButtonsShown()) {
        Run(0.3);
        if (PickFittingTile()) {
          Run(0.3);
          // The else keeps the two pictures on different turns: the zoomed-out one needs a later
          // turn than the first, with the camera's z at -700 or lower. At -650 the turn is played
          // without a picture.
          if (!turn) {
            Snap("your-turn-targets");
            turn = true;
          } else if (!zoomed && cam->transform.localPosition.z <= -700) {
            Snap("zoomed-out");
            zoomed = true;
          }
          PlayPicked();
        }
      }
      Run(0.1);
      if (Active("Canvas/OfflineGamePlayScreen/ResultPanel"))
        break;
    }
    // zoomed is left out because the match can end before the camera goes that far back; that
    // picture is then not made.
    EXPECT_TRUE(scoring && roundEnd && turn);
    if (Active("Canvas/OfflineGamePlayScreen/ResultPanel")) {
      Press("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton");
    } else {
      Press("Canvas/OfflineGamePlayScreen/LeaveGameButton");
      Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/YesButton");
    }
    Run(0.6);
    if (Ads().RegularAdShowing())
      Ads().CloseRegularAd();

    // A master match: the stake and pot, the person's seconds on the ring.
    services().masterMode->SetMasterModePlaying(true);
    PreferenceManager::DifficultyMode("Hard");  // what entering master mode sets
    PreferenceManager::SetInt(keys::kEntryFeeAmount, 25);
    // The second match sets its type and seats directly instead of pressing the menu's buttons.
    Game().GameType = "OfflinePlayerVsAI";
    Game().NumberOfPlayers = "FourPlayersGame";
    Ui().ActivateSpecificScreen(GameScreens::OfflineGamePlayScreen);
    Run(3.1);
    bool counted = false;
    for (int i = 0; i < 4000 && !counted; ++i) {
      if (Manager().TileButtonsShown() && Manager().Countdown().isTimerRunning) {
        // The extra wait lets part of the countdown pass before the picture.
        Run(2.2);
        Snap("master-countdown");
        counted = true;
      }
      Run(0.1);
    }
    EXPECT_TRUE(counted);
    Press("Canvas/OfflineGamePlayScreen/LeaveGameButton");
    Run(0.4);
    Snap("master-leave-panel");
    Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/YesButton");
    services().masterMode->SetMasterModePlaying(false);
    Run(0.6);
    if (Ads().RegularAdShowing())
      Ads().CloseRegularAd();
  }
};

TEST_F(TableShots, ScoringRoundEndTargetsZoomedOutAndMasterInBothThemes) {
  Shoot("Light");
  Restart();
  Shoot("Dark");
}

}  // namespace
}  // namespace quarzel::test
