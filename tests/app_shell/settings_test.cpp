#include "app/screens/settings_screen_handler.h"
#include "platform/engine/animator.h"
#include "platform/engine/image.h"
#include "platform/engine/slider.h"
#include "platform/engine/toggle.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

constexpr const char* kGame = "Canvas/SettingsScreen/GameSettingsPanel/";
constexpr const char* kNetwork = "Canvas/SettingsScreen/NetworkSettingsPanel/";

class Settings : public ShellApp {
 protected:
  void Open() {
    ToMainMenu();
    Press("Canvas/MainScreen/SettingsButton");
    ASSERT_TRUE(Showing(GameScreens::SettingsScreen));
  }
  bool On(const std::string& toggle) {
    return engine->Find(kGame + toggle)->GetComponent<Toggle>()->IsOn();
  }
  PicturePtr PictureAt(const std::string& path) {
    return engine->Find(path)->GetComponent<Image>()->picture;
  }
  float SliderValue(const std::string& name) {
    return engine->Find(kGame + name)->GetComponent<Slider>()->Value();
  }
  SettingsScreenHandler& Handler() {
    return *Ui().Handler<SettingsScreenHandler>(GameScreens::SettingsScreen);
  }
  bool MarkShown(int swatch) {
    return Active(std::string(kGame) + "Color" + std::to_string(swatch) + "/Mark");
  }
};

TEST_F(Settings, FirstRunShowsTheDefaults) {
  Open();
  EXPECT_EQ(PictureAt(std::string(kGame) + "ModeButton"), Handler().offToggleSprite)
      << "light theme";
  EXPECT_EQ(PictureAt(std::string(kGame) + "VibrationButton"), Handler().onToggleSprite);
  EXPECT_TRUE(On("EasyModeToggle"));
  EXPECT_FALSE(On("MediumModeToggle"));
  EXPECT_TRUE(On("FiftyPointsToggle"));
  EXPECT_TRUE(On("DominoOneToggle"));
  EXPECT_FLOAT_EQ(SliderValue("MusicSlider"), 0.8F);
  EXPECT_FLOAT_EQ(SliderValue("SFXSlider"), 0.8F);
  EXPECT_TRUE(MarkShown(1));
  EXPECT_FALSE(MarkShown(2));
  EXPECT_EQ(Handler().settingsSelected, "GAME");
}

TEST_F(Settings, ChangesAreStillShownAfterTheAppRestarts) {
  Open();
  Press(std::string(kGame) + "ModeButton");
  Press(std::string(kGame) + "VibrationButton");
  Press(std::string(kGame) + "HardModeToggle");
  Press(std::string(kGame) + "OneFiftyPointsToggle");
  Press(std::string(kGame) + "DominoTwoToggle");
  Press(std::string(kGame) + "Color3");
  engine->Find(std::string(kGame) + "MusicSlider")->GetComponent<Slider>()->SetValue(0.25F);
  engine->Find(std::string(kGame) + "SFXSlider")->GetComponent<Slider>()->SetValue(0.0F);
  EXPECT_EQ(device.vibrations, 0) << "switching vibration off does not vibrate";
  EXPECT_FALSE(On("EasyModeToggle"));
  EXPECT_TRUE(On("HardModeToggle"));

  Restart();
  EXPECT_EQ(PreferenceManager::Mode(), "Dark");
  EXPECT_EQ(PreferenceManager::Vibration(), "Off");
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard");
  EXPECT_EQ(PreferenceManager::WinningPoints(), 150);
  EXPECT_EQ(PreferenceManager::DominoSelected(), 2);
  EXPECT_EQ(Ui().selectedColor(), 2);
  Open();
  EXPECT_EQ(PictureAt(std::string(kGame) + "ModeButton"), Handler().onToggleSprite);
  EXPECT_EQ(PictureAt(std::string(kGame) + "VibrationButton"), Handler().offToggleSprite);
  EXPECT_TRUE(On("HardModeToggle"));
  EXPECT_FALSE(On("EasyModeToggle"));
  EXPECT_TRUE(On("OneFiftyPointsToggle"));
  EXPECT_TRUE(On("DominoTwoToggle"));
  EXPECT_FALSE(On("DominoOneToggle"));
  EXPECT_FLOAT_EQ(SliderValue("MusicSlider"), 0.25F);
  EXPECT_FLOAT_EQ(SliderValue("SFXSlider"), 0.0F);
  EXPECT_TRUE(MarkShown(3));
  EXPECT_FALSE(MarkShown(1));
  // The dark theme and the third accent colour are on the screens.
  const Color accent = UIManager::ToColor(Ui().bgColors[2]);
  const Image* ground = Ui().Screen(GameScreens::SettingsScreen)->GetComponent<Image>();
  EXPECT_EQ(ground->color, accent);
  EXPECT_EQ(ground->picture->name, "backdrop-dark");
  Press(std::string(kGame) + "VibrationButton");
  EXPECT_EQ(device.vibrations, 1) << "switching vibration on vibrates once";
}

TEST_F(Settings, StoredTextsThatNameNothingChangeNothingButStillRaiseModeChange) {
  PreferenceManager::Mode("Sepia");
  PreferenceManager::Vibration("Maybe");
  PreferenceManager::DifficultyMode("Expert");
  PreferenceManager::WinningPoints(75);
  PreferenceManager::DominoSelected(3);
  PreferenceManager::SetInt(keys::kSelectedColor, 9);
  Restart();
  Open();
  int raised = 0;
  const Subscription counting = Game().ModeChange.Subscribe([&raised] { ++raised; });
  const PicturePtr mode = PictureAt(std::string(kGame) + "ModeButton");
  Press(std::string(kGame) + "ModeButton");
  EXPECT_EQ(PreferenceManager::Mode(), "Sepia");
  EXPECT_EQ(PictureAt(std::string(kGame) + "ModeButton"), mode);
  EXPECT_EQ(raised, 1);
  Press(std::string(kGame) + "VibrationButton");
  EXPECT_EQ(PreferenceManager::Vibration(), "Maybe");
  EXPECT_EQ(device.vibrations, 0);
  for (const char* t :
       {"EasyModeToggle", "MediumModeToggle", "HardModeToggle", "FiftyPointsToggle",
        "HunderedPointsToggle", "OneFiftyPointsToggle", "DominoOneToggle", "DominoTwoToggle"})
    EXPECT_FALSE(On(t)) << t;
  for (int swatch = 1; swatch <= 4; ++swatch)
    EXPECT_FALSE(MarkShown(swatch)) << swatch;
  EXPECT_EQ(Ui().getSelectedColor(), UIManager::ToColor(Ui().bgColors[0]));
}

TEST_F(Settings, OnlyAChangeOfTabMovesThePanels) {
  Open();
  Animator* game =
      engine->Find("Canvas/SettingsScreen/GameSettingsPanel")->GetComponent<Animator>();
  Animator* network =
      engine->Find("Canvas/SettingsScreen/NetworkSettingsPanel")->GetComponent<Animator>();
  Press("Canvas/SettingsScreen/GameSettingsButton");
  EXPECT_FALSE(Handler().IsInvoking("MovePanelDown")) << "the selected tab did something";
  EXPECT_EQ(game->CurrentClip(), "idle");
  Press("Canvas/SettingsScreen/NetworkSettingsButton");
  EXPECT_EQ(Handler().settingsSelected, "NETWORK");
  Run(0.5);
  EXPECT_EQ(game->CurrentClip(), "moveUp");
  EXPECT_EQ(network->CurrentClip(), "moveDown");
  EXPECT_EQ(engine->Find("Canvas/SettingsScreen/NetworkSettingsButton/Marker")
                ->GetComponent<Image>()
                ->color,
            Handler().yellow);
  EXPECT_EQ(engine->Find("Canvas/SettingsScreen/NetworkSettingsPanel")->transform.localPosition,
            Handler().downPosition);
  room.roundTrip = 42;
  harness->Step();
  EXPECT_EQ(TextAt(std::string(kNetwork) + "PingText"), "Ping: 42ms");
  EXPECT_EQ(engine->Find(std::string(kNetwork) + "IsConnectedToServerImage")
                ->GetComponent<Image>()
                ->color,
            Handler().grey);
}

TEST_F(Settings, ChangingTheRegionNeedsAConnectionAndThenReconnects) {
  Open();
  Press("Canvas/SettingsScreen/NetworkSettingsButton");
  Run(0.5);
  Press(std::string(kNetwork) + "CurrentRegion/DropDownButton");
  ASSERT_TRUE(Active(std::string(kNetwork) + "DropDownMenu"));
  Press(std::string(kNetwork) + "DropDownMenu/Server_jp");
  EXPECT_EQ(TextAt("Canvas/SettingsScreen/MessagePanel/Text"), "Internet connection interrupted");
  EXPECT_EQ(PreferenceManager::Server(), "") << "stored nothing while not connected";

  Game().connectedToRoomServer = true;
  room.connected = true;
  Press(std::string(kNetwork) + "DropDownMenu/Server_jp");
  EXPECT_TRUE(Showing(GameScreens::LoadingScreen));
  EXPECT_EQ(PreferenceManager::Server(), "jp");
  EXPECT_EQ(room.disconnects, 1);
  harness->Step(3);
  EXPECT_EQ(room.connects, 0) << "reconnected while the old connection was still up";
  room.connected = false;
  harness->Step(2);
  EXPECT_EQ(room.connects, 1);
  Handler().UpdateServer();
  EXPECT_EQ(TextAt(std::string(kNetwork) + "CurrentRegion/CountryName"), "Japan");
  EXPECT_EQ(engine->Find(std::string(kNetwork) + "DropDownMenu/Server_jp/Status")
                ->GetComponent<Image>()
                ->color,
            Handler().green);
}

}  // namespace
}  // namespace quarzel::test
