/*
 * Checks how the theme and the accent colour reach what is on screen, and how the screen list
 * treats odd entries. The fixture hangs an image, a label and a table background under a probe
 * object. A theme change is made by storing the mode and raising ModeChange, after which the tests
 * read back what the followers did.
 */
#include "app/game_play_background_handler.h"
#include "app/mode_response.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

class Theme : public ShellApp {
 protected:
  // A theme-following image, text and table background on a canvas of their own.
  void SetUp() override {
    ShellApp::SetUp();
    GameObject& root = engine->CreateObject("ThemeProbe");
    image = &root.AddComponent<Image>();
    imageMode = &root.AddComponent<ModeResponse>();
    imageMode->changeBackground = true;
    // Two separate pictures, so that comparing image->picture with them shows which one was
    // applied.
    imageMode->lightModeSprite = std::make_shared<Picture>(2, 2);
    imageMode->darkModeSprite = std::make_shared<Picture>(3, 3);
    GameObject& label = engine->CreateObject("Label", &root);
    text = &label.AddComponent<Text>();
    auto& textMode = label.AddComponent<ModeResponse>();
    textMode.uiType = ModeResponse::UIType::Text;
    textMode.lightModeColor = Color{10, 20, 30, 255};
    textMode.darkModeColor = Color{200, 210, 220, 255};
    GameObject& table = engine->CreateObject("Table", &root);
    table.AddComponent<Image>();
    background = &table.AddComponent<GamePlayBackgroundHandler>();
    // One step lets the new components start, which is when they first take the stored theme.
    harness->Step();
  }
  // The mode is stored before the event is raised, so a follower that reads it in its handler sees
  // the new value.
  void SetMode(const std::string& mode) {
    PreferenceManager::Mode(mode);
    Game().ModeChange.Raise();
  }
  Image* image = nullptr;
  ModeResponse* imageMode = nullptr;
  Text* text = nullptr;
  GamePlayBackgroundHandler* background = nullptr;
};

TEST_F(Theme, FollowersApplyAtStartAndOnEveryModeChange) {
  EXPECT_EQ(image->picture, imageMode->lightModeSprite) << "applied once at start";
  EXPECT_EQ(text->color, (Color{10, 20, 30, 255}));
  EXPECT_FLOAT_EQ(background->pixelsPerUnitMultiplier, 3.0F);
  // Chosen before the theme changes, so that the image's colour can be checked after the event.
  Ui().selectedColor(3);
  SetMode("Dark");
  EXPECT_EQ(image->picture, imageMode->darkModeSprite);
  EXPECT_EQ(image->color, UIManager::ToColor(Ui().bgColors[3])) << "images take the accent";
  EXPECT_EQ(text->color, (Color{200, 210, 220, 255}));
  EXPECT_FLOAT_EQ(background->pixelsPerUnitMultiplier, 1.0F);

  // All three followers still have their dark values from the step before; an unknown text does
  // not bring back the light ones.
  SetMode("Sepia");
  EXPECT_EQ(image->picture, imageMode->darkModeSprite) << "a stored text that names no theme";
  EXPECT_EQ(text->color, (Color{200, 210, 220, 255}));
  EXPECT_FLOAT_EQ(background->pixelsPerUnitMultiplier, 1.0F);
}

TEST_F(Theme, AccentBytesAreRedGreenBlueAlphaFromTheLowestAndOutOfRangeGivesTheFirst) {
  // From the lowest byte up, 0x80302010 gives 0x10 red, 0x20 green, 0x30 blue and 0x80 alpha.
  EXPECT_EQ(UIManager::ToColor(0x80302010U), (Color{0x10, 0x20, 0x30, 0x80}));
  for (int index : {-1, 4, 1000}) {
    Ui().selectedColor(index);
    EXPECT_EQ(Ui().getSelectedColor(), UIManager::ToColor(Ui().bgColors[0])) << index;
  }
  // A valid index afterwards shows that the fallback to the first colour does not stick.
  Ui().selectedColor(1);
  EXPECT_EQ(Ui().getSelectedColor(), UIManager::ToColor(Ui().bgColors[1]));
}

// Runs without the shell so that UIManager gets a list of its own. Both entries share one builder,
// so a second spawn would bring built to 2; stderr is captured because the reports are looked for
// there.
TEST(ScreenList, ANameListedTwiceIsSpawnedOnceAndAMissingScreenIsReported) {
  Engine engine;
  Harness harness(engine);
  GameObject& o = engine.CreateObject("UIManager");
  UIManager& ui = o.AddComponent<UIManager>();
  int built = 0;
  auto make = [&built](Engine&, GameObject& canvas) -> GameObject& {
    ++built;
    return ui::ScreenRoot(canvas, "SplashScreen", false);
  };
  ui.UIScreens = {{GameScreens::SplashScreen, make}, {GameScreens::SplashScreen, make}};
  testing::internal::CaptureStderr();
  harness.Step(2);
  ui.ActivateScreen(GameScreens::AboutUsScreen);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(ui.IsShowing(GameScreens::SplashScreen));
  EXPECT_NE(log.find("listed twice: SplashScreen"), std::string::npos) << log;
  EXPECT_NE(log.find("no screen AboutUsScreen"), std::string::npos) << log;
}

TEST_F(Theme, AnExclusiveShowTakesTheBusyOverlayDown) {
  ToMainMenu();
  Ui().ActivateScreen(GameScreens::LoadingScreen);
  EXPECT_TRUE(Showing(GameScreens::LoadingScreen));
  // Unlike ActivateScreen, this shows one screen alone, so an overlay put up before it has to go.
  Ui().ActivateSpecificScreen(GameScreens::SettingsScreen);
  EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
}

}  // namespace
}  // namespace quarzel::test
