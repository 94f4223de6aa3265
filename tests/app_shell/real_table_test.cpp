#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "app/screens/main_screen_handler.h"
#include "engine/presentation/dynamic_image.h"
#include "engine/presentation/player_icon.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/selectable.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// The shell over the real offline table, played from the menu to the result.
class RealTable : public ShellApp {
 protected:
  void SetUp() override {
    realMatch = std::make_unique<OfflineMatchLink>(services());
    Start();
    // Every run deals differently; a failure names its seed, and QUARZEL_TEST_SEED replays it.
    const char* given = std::getenv("QUARZEL_TEST_SEED");
    seed = given != nullptr ? std::strtoull(given, nullptr, 10) : std::random_device{}();
    engine->Random().Seed(seed);
    RecordProperty("seed", std::to_string(seed));
  }

  std::uint64_t seed = 0;

  OfflineDominoesGamePlayManager& Manager() { return *realMatch->Manager(); }

  // A press at the centre of the object reaches its own control (nothing covers it).
  bool Reachable(GameObject& o, Vec2 centre) {
    const Selectable* control = engine->ControlAt(centre);
    return control != nullptr && &control->Object() == &o;
  }

  // The person plays the first tile that fits, through the tile's button and the target,
  // as a player would. Every target a fitting tile needs must be on screen and pressable
  // as it stands: the player never has to move the table to find it.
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
        const std::string tile = "MatchTableHud/gamePlayButtons/Tile" + std::to_string(k + 1);
        GameObject* target = engine->Find(targets[static_cast<int>(arm)]);
        ASSERT_NE(target, nullptr);
        // The targets show once a tile is picked; picking the picked tile again puts it
        // back, so pick until the target shows.
        std::optional<Vec2> at;
        for (int attempt = 0; attempt < 2 && !at; ++attempt) {
          ASSERT_TRUE(harness->Click(tile));
          harness->Step();
          at = target->ActiveInHierarchy() ? ScreenCentreOf(*engine, *target) : std::nullopt;
        }
        ASSERT_TRUE(at.has_value()) << "the target shows once its tile is picked";
        ASSERT_TRUE(Reachable(*target, *at))
            << target->Path() << " lies under something at (" << at->x << ", " << at->y
            << ") (QUARZEL_TEST_SEED=" << seed << ")";
        ASSERT_TRUE(harness->Click(target->Path()));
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
  ASSERT_TRUE(result) << "no result panel (QUARZEL_TEST_SEED=" << seed << ")";
  const auto winner = Manager().Match().State().winner;
  ASSERT_TRUE(winner.has_value());
  EXPECT_GE(Manager().Match().State().Points(*winner), 50);

  Press("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton");
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  Run(1);
  EXPECT_FALSE(Active("MatchTableHud")) << "the table is cleared after the match";
  EXPECT_EQ(Manager().Match().State().phase, rules::MatchPhase::Idle);
}

TEST_F(RealTable, TheSignedInPersonsSeatShowsTheMenusPicture) {
  SignIn("Ada");
  ToMainMenu();
  auto* menu = Ui().Handler<MainScreenHandler>(GameScreens::MainScreen);
  ASSERT_NE(menu, nullptr);
  const PicturePtr picture = std::make_shared<const Picture>(4, 4, Color{200, 120, 40, 255});
  menu->SetAvatar(picture);
  // The picture is drawn round, as the picture itself, in the menu's pill and on the seat.
  DrawList list;
  const auto drawnRound = [&](const std::string& path) {
    engine->BuildDrawList(list);
    const auto item =
        std::find_if(list.begin(), list.end(), [&](const DrawItem& i) { return i.path == path; });
    ASSERT_NE(item, list.end()) << path;
    EXPECT_EQ(item->picture, picture) << path;
    EXPECT_EQ(item->maskCorner, 0.5F) << path;
  };
  drawnRound("Canvas/MainScreen/ProfileButton/Avatar");
  Press("Canvas/MainScreen/PlayOfflineButton");
  Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/TwoPlayersButton");
  Run(3.1);
  auto icon = Manager().Presenter()->Refs().seats[0].icon.lock();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->avatarImage.lock()->GetImage(), picture);
  EXPECT_EQ(Manager().SeatNames()[0], "Ada");
  drawnRound("MatchTableHud/player1Icon/avatarImage");
  // Signed out, the seat shows the default picture again.
  Press("Canvas/OfflineGamePlayScreen/LeaveGameButton");
  Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/YesButton");
  PreferenceManager::Username("");
  menu->SetAvatar(nullptr);
  Press("Canvas/MainScreen/PlayOfflineButton");
  Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/TwoPlayersButton");
  Run(3.1);
  EXPECT_EQ(icon->avatarImage.lock()->GetImage(), Manager().defaultAvatarTexture);
}

}  // namespace
}  // namespace quarzel::test
