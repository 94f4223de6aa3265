#include <gtest/gtest.h>

#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// The shell over the real offline table, played from the menu to the result.
class RealTable : public ShellApp {
 protected:
  void SetUp() override {
    realMatch = std::make_unique<OfflineMatchLink>(services());
    Start();
  }

  OfflineDominoesGamePlayManager& Manager() { return *realMatch->Manager(); }

  // The person plays the first tile that fits, through its button and the target.
  void PlayPersonIfAsked() {
    if (!Manager().TileButtonsShown())
      return;
    const auto& state = Manager().Match().State();
    const auto& hand = state.Hand(rules::Player::Player1);
    const char* targets[] = {"Board/UpTarget", "Board/DownTarget", "Board/RightTarget",
                             "Board/LeftTarget"};
    for (std::size_t k = 0; k < hand.size(); ++k) {
      for (rules::Arm arm : rules::kAllArms) {
        if (!state.board.Fits(hand[k], arm))
          continue;
        ASSERT_TRUE(harness->Click("MatchTableHud/gamePlayButtons/Tile" + std::to_string(k + 1)));
        ASSERT_TRUE(harness->Click(targets[static_cast<int>(arm)]));
        return;
      }
    }
  }
};

TEST_F(RealTable, FromTheMenuThroughAWholeMatchToTheResultAndHome) {
  PreferenceManager::WinningPoints(50);
  ToMainMenu();
  Press("Canvas/MainScreen/PlayOfflineButton");
  ASSERT_TRUE(Showing(GameScreens::SelectGameTypeScreen));
  EXPECT_FALSE(Active("MatchTableHud")) << "the table shows only while a match is on";
  Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/FourPlayersButton");
  ASSERT_TRUE(Showing(GameScreens::OfflineGamePlayScreen));
  Run(3.1);
  ASSERT_TRUE(Active("MatchTableHud")) << "the match starts 3 seconds after the screen opens";
  EXPECT_EQ(Manager().Match().State().numberOfPlayers, 4);

  bool result = false;
  for (int i = 0; i < 20000 && !result; ++i) {
    PlayPersonIfAsked();
    Run(0.25);
    result = Active("Canvas/OfflineGamePlayScreen/ResultPanel");
  }
  ASSERT_TRUE(result) << "no result panel";
  const auto winner = Manager().Match().State().winner;
  ASSERT_TRUE(winner.has_value());
  EXPECT_GE(Manager().Match().State().Points(*winner), 50);

  Press("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton");
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  Run(1);
  EXPECT_FALSE(Active("MatchTableHud")) << "the table is cleared after the match";
  EXPECT_EQ(Manager().Match().State().phase, rules::MatchPhase::Idle);
}

}  // namespace
}  // namespace quarzel::test
