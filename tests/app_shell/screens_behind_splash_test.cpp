/*
 * Checks a start in which only the splash exists at first and the remaining screens are built
 * behind it, one a frame. The tests compare the canvas's children with the front part of the UI
 * manager's screen list, since building order must equal stacking order. They also cover a screen
 * requested before its turn, and the splash bar, which has to follow both the start-up work and
 * the clock. Frames are stepped by hand, so the number of steps decides how many screens exist at
 * each check.
 */
#include <string>
#include <vector>

#include "app/game_screen.h"
#include "app/screens/rules_screen_handler.h"
#include "app/screens/splash_screen_handler.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/image.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// The start the program makes: the splash alone first, the other screens behind it.
class ScreensBehindSplash : public ShellApp {
 protected:
  // Set in the constructor because GoogleTest calls SetUp after it, and SetUp runs Start, which
  // reads the flag. Setting it in a test body would be too late.
  ScreensBehindSplash() { screensBehindSplash = true; }

  std::vector<std::string> CanvasChildren() const {
    std::vector<std::string> names;
    if (GameObject* canvas = engine->Find("Canvas")) {
      for (const auto& child : canvas->Children())
        names.push_back(child->Name());
    }
    return names;
  }
  // The names of the first `count` listed screens, in list order.
  std::vector<std::string> Listed(std::size_t count) {
    // A count beyond the list gives the whole list, not an error.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count && i < Ui().UIScreens.size(); ++i)
      names.push_back(ToName(Ui().UIScreens[i].ScreenName));
    return names;
  }
  float Bar() const {
    return engine->Find("Canvas/SplashScreen/ProgressBar")->GetComponent<Image>()->fillAmount;
  }
};

TEST_F(ScreensBehindSplash, TheSplashIsShownBeforeAnyOtherScreenIsBuilt) {
  // No frame is stepped before this check, so it sees the state Start leaves behind.
  EXPECT_EQ(CanvasChildren(), (std::vector<std::string>{"SplashScreen"}));
  EXPECT_TRUE(Showing(GameScreens::SplashScreen));
  EXPECT_EQ(TextAt("Canvas/SplashScreen/Title"), "QUARZEL");
  DrawList list;
  engine->BuildDrawList(list);
  EXPECT_FALSE(list.empty()) << "the splash draws";
  EXPECT_TRUE(Ui().ScreensPending());
  EXPECT_TRUE(engine->NeedsEveryFrame()) << "frames keep coming while screens are to be built";
}

TEST_F(ScreensBehindSplash, TheOthersFollowOneAFrameInListOrder) {
  const std::size_t total = Ui().UIScreens.size();
  // With fewer screens the loop below would have little or nothing to step through and prove
  // nothing about the order.
  ASSERT_GT(total, 2U);
  // Counting starts at 1 for the splash, which is already built. With three screens, progress
  // would read 1/3, then 2/3, and the checks after the loop would expect 1.
  for (std::size_t built = 1; built < total; ++built) {
    EXPECT_EQ(CanvasChildren(), Listed(built)) << "after " << built;
    EXPECT_NEAR(Ui().StartupProgress(), static_cast<float>(built) / static_cast<float>(total),
                1e-6F);
    harness->Step();
  }
  EXPECT_EQ(CanvasChildren(), Listed(total)) << "stacked as if built at once";
  EXPECT_FALSE(Ui().ScreensPending());
  EXPECT_FLOAT_EQ(Ui().StartupProgress(), 1.0F);
  EXPECT_TRUE(Showing(GameScreens::SplashScreen)) << "none of them shows itself";
  EXPECT_EQ(Ui().UIScreensReferences.size(), static_cast<std::size_t>(kGameScreensCount));
}

TEST_F(ScreensBehindSplash, AScreenAskedForEarlyIsBuiltAtOnceAndWorksAsBefore) {
  // The rules screen is asked for before its turn: it comes with the screens listed
  // before it, so the stacking order stands.
  auto* rules = Ui().Handler<RulesScreenHandler>(GameScreens::RulesScreen);
  ASSERT_NE(rules, nullptr);
  std::size_t at = 0;
  while (Ui().UIScreens[at].ScreenName != GameScreens::RulesScreen)
    ++at;
  // Index at counts from zero, so a screen at index 4 means five screens on the canvas: the four
  // listed before it and itself.
  EXPECT_EQ(CanvasChildren(), Listed(at + 1));
  EXPECT_EQ(rules->Object().GetComponent<GameScreen>()->MyName, GameScreens::RulesScreen);
  EXPECT_FALSE(Showing(GameScreens::RulesScreen)) << "built hidden";
  // Shown over the menu and closed, as with every screen built at the start.
  ToMainMenu();
  Press("Canvas/MainScreen/HowToPlayButton");
  EXPECT_TRUE(Showing(GameScreens::RulesScreen));
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  Press("Canvas/RulesScreen/Panel/CloseButton");
  EXPECT_FALSE(Showing(GameScreens::RulesScreen));
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  EXPECT_EQ(Ui().UIScreensReferences.size(), static_cast<std::size_t>(kGameScreensCount));
}

TEST_F(ScreensBehindSplash, TheBarWaitsForTheStartAndTheMenuFollowsTheSplash) {
  // The program's own start-up work, not done yet, holds the bar back.
  constexpr std::size_t kSteps = 30;
  Ui().startupStepsTotal = kSteps;
  // One frame for each listed screen is enough, as the splash needs none.
  harness->Step(static_cast<int>(Ui().UIScreens.size()));
  // Runs up to two seconds of game time, however long the steps above took.
  Run(2.0 - engine->Time());
  EXPECT_FALSE(Ui().ScreensPending());
  // All screens but none of the 30 steps are done. With 12 screens the bar would stand at 12 / 42,
  // about 0.29, well below the share of the stay that has passed.
  const float held = static_cast<float>(Ui().UIScreens.size()) /
                     static_cast<float>(Ui().UIScreens.size() + kSteps);
  EXPECT_NEAR(Bar(), held, 1e-6F) << "not the two thirds of the stay";
  Ui().startupStepsDone = kSteps;
  harness->Step();
  // With the work finished, time alone sets the bar. The tolerance takes in the extra frame just
  // stepped.
  EXPECT_NEAR(Bar(), 2.0F / static_cast<float>(SplashScreenHandler::kStaySeconds), 0.05F);
  ToMainMenu();
  EXPECT_EQ(Ui().UIScreensReferences.size(), static_cast<std::size_t>(kGameScreensCount));
}

}  // namespace
}  // namespace quarzel::test
