/*
 * Checks the switch between master and offline play and the state it leaves behind. The controller
 * holds a flag in memory for the current run, while the settings store keeps a marker and the
 * player's own difficulty, which is set aside while master mode forces "Hard". The tests go
 * through the controller's click methods and read the results from the flag, the services' port
 * and the raw store keys. The last test runs a real offline match to check the names shown for
 * computer seats.
 */
#include "app/master/master_mode_controller.h"

#include <gtest/gtest.h>

#include "app/master/save_coin_script.h"
#include "app/ports/master_mode_port.h"
#include "engine/presentation/table_refs.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/text.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

using MasterModeControl = ShellApp;

// Looks at root objects only and matches the whole name, so children with the same name are not
// counted.
int CountRoots(Engine& engine, const std::string& name) {
  int count = 0;
  for (const auto& root : engine.Roots())
    count += root->Name() == name ? 1 : 0;
  return count;
}

TEST_F(MasterModeControl, OneControllerAndOneSaveCoinScriptPerRunAndTheFlagStartsOff) {
  MasterModeController* controller = MasterModeController::Instance();
  SaveCoinScript* saveCoin = SaveCoinScript::Instance();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(saveCoin, nullptr);
  EXPECT_FALSE(controller->isMasterModePlaying);

  // A second copy, made by hand or by a reload of the first scene, removes itself.
  engine->CreateObject("SecondController").AddComponent<MasterModeController>();
  engine->CreateObject("SecondSaveCoin").AddComponent<SaveCoinScript>();
  engine->LoadScene(kFirstSceneIndex);
  // Extra copies go away as frames run, so the objects are counted only after these two.
  harness->Step(2);
  // Comparing addresses shows that the first object survived, and not a newer one that took its
  // place.
  EXPECT_EQ(MasterModeController::Instance(), controller);
  EXPECT_EQ(SaveCoinScript::Instance(), saveCoin);
  EXPECT_EQ(CountRoots(*engine, "SecondController"), 0);
  EXPECT_EQ(CountRoots(*engine, "SecondSaveCoin"), 0);
  EXPECT_EQ(CountRoots(*engine, "MasterModeController"), 1);
  EXPECT_EQ(CountRoots(*engine, "SaveCoinScript"), 1);
}

TEST_F(MasterModeControl, TheTwoChoicesSwitchFlagMarkerAndDifficulty) {
  MasterModeController& controller = *MasterModeController::Instance();
  // Differs from the "Hard" that master mode sets, so both the change and the later return can be
  // seen.
  PreferenceManager::DifficultyMode("Medium");
  controller.OnMasterModeClick();
  EXPECT_TRUE(controller.isMasterModePlaying);
  EXPECT_TRUE(services().masterMode->isMasterModePlaying()) << "the shell reads the same flag";
  EXPECT_TRUE(controller.isMasterMode());
  EXPECT_EQ(store->GetString("Mode"), "Master");
  // The key's spelling is part of the stored data and must match exactly.
  EXPECT_EQ(store->GetString("currectDifficultyMode"), "Medium");
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard");

  controller.OnOfflineModeClick();
  EXPECT_FALSE(controller.isMasterModePlaying);
  EXPECT_FALSE(controller.isMasterMode());
  EXPECT_EQ(store->GetString("Mode"), "Offline");
  // The "?" default tells an emptied key from a missing one: the key still exists and holds an
  // empty string.
  EXPECT_EQ(store->GetString("currectDifficultyMode", "?"), "");
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Medium");

  // With nothing kept, the offline choice leaves the difficulty alone.
  PreferenceManager::DifficultyMode("Easy");
  controller.OnOfflineModeClick();
  // The kept value is empty by now, and writing it back would wipe the player's choice.
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Easy");
}

TEST_F(MasterModeControl, ANewRunStartsWithTheFlagOffWhateverTheMarkerSays) {
  MasterModeController::Instance()->OnMasterModeClick();
  // The store's contents outlive the restart but the flag does not, so the two disagree
  // afterwards.
  Restart();
  EXPECT_FALSE(MasterModeController::Instance()->isMasterModePlaying);
  EXPECT_FALSE(services().masterMode->isMasterModePlaying());
  EXPECT_TRUE(MasterModeController::Instance()->isMasterMode()) << "the stored marker stays";
}

// Each computer seat draws its name on its own, so two of them may carry the same one:
// both the seat labels and the result rows then show it twice.
class MasterSeatNames : public ShellApp {
 protected:
  // Replaces the fixture's own set-up, because the link to the real match has to exist before the
  // app starts.
  void SetUp() override {
    realMatch = std::make_unique<OfflineMatchLink>(services());
    Start();
  }
};

TEST_F(MasterSeatNames, TwoComputerSeatsMayShowTheSameName) {
  OfflineDominoesGamePlayManager& manager = *realMatch->Manager();
  // Set directly and not through the click method, so the stored marker and the difficulty stay
  // untouched.
  MasterModeController::Instance()->isMasterModePlaying = true;
  Game().GameType = "OfflinePlayerVsAI";
  Game().NumberOfPlayers = "FourPlayersGame";
  // The match screen is open before any match draws its names.
  Ui().ActivateSpecificScreen(GameScreens::OfflineGamePlayScreen);
  harness->Step();
  bool repeated = false;
  // The draws are random, so they repeat until two names match. The loop stops at that draw, which
  // leaves the labels showing it for the checks below.
  for (int draw = 0; draw < 5000 && !repeated; ++draw) {
    manager.SetupPlayerNamesPicture();
    const auto& names = manager.SeatNames();
    // Only seats 1 to 3, the computer's, are compared with each other.
    repeated = names[1] == names[2] || names[1] == names[3] || names[2] == names[3];
  }
  ASSERT_TRUE(repeated) << "5000 draws of three names never repeated one";
  const auto& names = manager.SeatNames();
  const auto& seats = manager.Presenter()->Refs().seats;
  for (std::size_t s = 1; s < 4; ++s) {
    // Seats count from 0 but result rows from 1, so seat 1 is checked against "Player2". The seat
    // label adds " :" to the name and the row does not.
    EXPECT_EQ(seats[s].nameLabel.lock()->text, names[s] + " :");
    EXPECT_EQ(TextAt("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/Player" +
                     std::to_string(s + 1) + "/Name"),
              names[s]);
  }
}

}  // namespace
}  // namespace quarzel::test
