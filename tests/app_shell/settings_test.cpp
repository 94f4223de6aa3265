/*
 * Drives the settings screen through its real controls and checks what is shown, what is stored
 * and what survives a restart. Most tests open the screen from the main menu, press controls by
 * their object path and then read back pictures, toggles, sliders or stored preferences. The
 * network tests set the connection state on the game manager and the room double, since the double
 * changes only when told to. One test stands apart from the fixture and samples pixels of the
 * region flags.
 */
#include <algorithm>
#include <cmath>

#include "app/screens/settings_screen_handler.h"
#include "app/ui/shell_art.h"
#include "platform/engine/animator.h"
#include "platform/engine/image.h"
#include "platform/engine/slider.h"
#include "platform/engine/toggle.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// Both prefixes end in a slash, so a control's name can be appended directly.
constexpr const char* kGame = "Canvas/SettingsScreen/GameSettingsPanel/";
constexpr const char* kNetwork = "Canvas/SettingsScreen/NetworkSettingsPanel/";

// The helpers use what Find returns without a check, apart from MarkShown, so the control they are
// given must exist on the canvas.
class Settings : public ShellApp {
 protected:
  // Can be called again after Restart, since a new run begins at the splash once more. A failed
  // assertion here leaves only this helper; the calling test carries on.
  void Open() {
    ToMainMenu();
    Press("Canvas/MainScreen/SettingsButton");
    ASSERT_TRUE(Showing(GameScreens::SettingsScreen));
  }
  bool On(const std::string& toggle) {
    return engine->Find(kGame + toggle)->GetComponent<Toggle>()->IsOn();
  }
  // The returned pointers are compared by object, so a test passes only if the control holds the
  // handler's own sprite, not one that looks alike.
  PicturePtr PictureAt(const std::string& path) {
    return engine->Find(path)->GetComponent<Image>()->picture;
  }
  float SliderValue(const std::string& name) {
    return engine->Find(kGame + name)->GetComponent<Slider>()->Value();
  }
  SettingsScreenHandler& Handler() {
    return *Ui().Handler<SettingsScreenHandler>(GameScreens::SettingsScreen);
  }
  // Swatches count from 1 in the object names, while the stored colour counts from 0: Color3 is
  // stored as 2.
  bool MarkShown(int swatch) {
    return Active(std::string(kGame) + "Color" + std::to_string(swatch) + "/Mark");
  }
};

// The temporary data folder holds no settings yet, so the values seen here are the built-in
// defaults.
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
  // The sliders are set through the component and not by a press. 0 is a useful value to store, as
  // it must come back as 0 and not as the default 0.8.
  engine->Find(std::string(kGame) + "MusicSlider")->GetComponent<Slider>()->SetValue(0.25F);
  engine->Find(std::string(kGame) + "SFXSlider")->GetComponent<Slider>()->SetValue(0.0F);
  EXPECT_EQ(device.vibrations, 0) << "switching vibration off does not vibrate";
  EXPECT_FALSE(On("EasyModeToggle"));
  EXPECT_TRUE(On("HardModeToggle"));

  // The engine and the store are destroyed and built again over the same folder, so the checks
  // below see what was saved, not what was left in memory.
  Restart();
  // The stored values are checked before the screen is opened, so a failure here points to saving
  // and one further down to showing.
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
  // The device double outlives the restart and its count carries on. It was 0 after vibration was
  // switched off, so 1 means exactly one pulse for switching it on.
  EXPECT_EQ(device.vibrations, 1) << "switching vibration on vibrates once";
}

TEST_F(Settings, StoredTextsThatNameNothingChangeNothingButStillRaiseModeChange) {
  PreferenceManager::Mode("Sepia");
  PreferenceManager::Vibration("Maybe");
  PreferenceManager::DifficultyMode("Expert");
  // The toggles offer 50, 100 and 150 points and dominoes 1 and 2, so 75 here and 3 below match
  // none of them.
  PreferenceManager::WinningPoints(75);
  PreferenceManager::DominoSelected(3);
  // 9 lies beyond the four swatches: no mark is shown, and the colour in use falls back to the
  // first one.
  PreferenceManager::SetInt(keys::kSelectedColor, 9);
  Restart();
  Open();
  int raised = 0;
  // Subscribed after the screen is open, so only the press below is counted. The subscription
  // stays in a variable to keep it for the rest of the test.
  const Subscription counting = Game().ModeChange.Subscribe([&raised] { ++raised; });
  const PicturePtr mode = PictureAt(std::string(kGame) + "ModeButton");
  Press(std::string(kGame) + "ModeButton");
  EXPECT_EQ(PreferenceManager::Mode(), "Sepia");
  EXPECT_EQ(PictureAt(std::string(kGame) + "ModeButton"), mode);
  EXPECT_EQ(raised, 1);
  Press(std::string(kGame) + "VibrationButton");
  EXPECT_EQ(PreferenceManager::Vibration(), "Maybe");
  EXPECT_EQ(device.vibrations, 0);
  // These are the toggles of all three groups. A group with no matching value must show nothing
  // selected, not its default.
  for (const char* t :
       {"EasyModeToggle", "MediumModeToggle", "HardModeToggle", "FiftyPointsToggle",
        "HunderedPointsToggle", "OneFiftyPointsToggle", "DominoOneToggle", "DominoTwoToggle"})
    EXPECT_FALSE(On(t)) << t;
  for (int swatch = 1; swatch <= 4; ++swatch)
    EXPECT_FALSE(MarkShown(swatch)) << swatch;
  EXPECT_EQ(Ui().getSelectedColor(), UIManager::ToColor(Ui().bgColors[0]));
}

TEST_F(Settings, ATabChangeNeverLeavesThePanelAreaEmpty) {
  Open();
  GameObject* game = engine->Find("Canvas/SettingsScreen/GameSettingsPanel");
  GameObject* network = engine->Find("Canvas/SettingsScreen/NetworkSettingsPanel");
  const float half = game->transform.size.x / 2;
  auto covered = [&] {
    // The panels slide as a strip with a narrow gutter between them: together they cover
    // at least nine tenths of the panel area's width at every moment.
    float width = 0;
    for (const GameObject* p : {game, network}) {
      const float x = p->transform.localPosition.x;
      // Width of the overlap between a panel centred at x and the area from -half to half, never
      // below 0. With half at 360, panels at -300 and 440 cover 420 and 280, together 700 of 720,
      // which passes the limit of 648.
      width += std::max(0.0F, std::min(half, x + half) - std::max(-half, x - half));
    }
    return width >= 0.9F * 2 * half;
  };
  // The screen opens on the game tab, so each press in this order is a real change and the slide
  // is tried in both directions.
  for (const char* tab : {"NetworkSettingsButton", "GameSettingsButton", "NetworkSettingsButton"}) {
    Press(std::string("Canvas/SettingsScreen/") + tab);
    // Coverage is checked before each step, so the first frame of the slide counts too. The 40
    // frames also let the slide finish before the resting positions are compared.
    for (int frame = 0; frame < 40; ++frame) {
      ASSERT_TRUE(covered()) << tab << ", frame " << frame;
      harness->Step();
    }
    GameObject* shown = std::string(tab) == "GameSettingsButton" ? game : network;
    GameObject* hidden = shown == game ? network : game;
    EXPECT_EQ(shown->transform.localPosition, Handler().downPosition) << tab;
    // The absolute value allows the hidden panel to rest on either side.
    EXPECT_GE(std::fabs(hidden->transform.localPosition.x), 700.0F) << tab << ": off screen";
    // The selected tab reads at full strength, the other dimmed.
    auto labelAlpha = [&](const char* name) {
      return engine->Find(std::string("Canvas/SettingsScreen/") + name + "/Label")
          ->GetComponent<Text>()
          ->color.a;
    };
    const bool gameSelected = shown == game;
    // Compares two truth values, so it fails both when the selected label is dimmed and when the
    // other one is not. The exact dimmed strength is left open.
    EXPECT_EQ(labelAlpha("GameSettingsButton") == 255, gameSelected);
    EXPECT_EQ(labelAlpha("NetworkSettingsButton") == 255, !gameSelected);
  }
}

TEST_F(Settings, TheRegionListHangsBelowTheCurrentRegionInsideThePanel) {
  Open();
  Press("Canvas/SettingsScreen/NetworkSettingsButton");
  Run(0.6);
  Press(std::string(kNetwork) + "CurrentRegion/DropDownButton");
  const GameObject* panel = engine->Find("Canvas/SettingsScreen/NetworkSettingsPanel");
  const GameObject* bar = engine->Find(std::string(kNetwork) + "CurrentRegion");
  const GameObject* menu = engine->Find(std::string(kNetwork) + "DropDownMenu");
  ASSERT_TRUE(menu->ActiveInHierarchy());
  // Bar and list share a parent, so their local positions compare directly. Y grows upwards and
  // positions are centres: a bar at 200 with height 80 ends at 160, and the list must then start
  // between 140 and 160.
  const float barBottom = bar->transform.localPosition.y - bar->transform.size.y / 2;
  const float menuTop = menu->transform.localPosition.y + menu->transform.size.y / 2;
  const float menuBottom = menu->transform.localPosition.y - menu->transform.size.y / 2;
  EXPECT_LE(menuTop, barBottom);
  EXPECT_GE(menuTop, barBottom - 20) << "no gap under the bar";
  // The panel's children are placed around its centre, so its lower edge is at minus half its
  // height.
  EXPECT_GE(menuBottom, -panel->transform.size.y / 2) << "the list ends inside the panel";
}

TEST(RegionFlags, EveryListedRegionHasAFlagOfItsOwn) {
  const char* tokens[] = {"eu", "us", "usw", "asia", "jp", "sa"};
  for (const char* token : tokens) {
    const PicturePtr flag = ui::RegionFlag(token);
    ASSERT_NE(flag, nullptr) << token;
    EXPECT_EQ(flag->Width(), 96);
    EXPECT_EQ(flag->Height(), 64);
  }
  EXPECT_EQ(ui::RegionFlag("mars"), nullptr);
  // Japan: a red disc on white.
  const PicturePtr jp = ui::RegionFlag("jp");
  // The flag is 96 by 64, so (48, 32) is its centre. Colours are checked by channel limits, which
  // leaves room for shading and smoothed edges.
  EXPECT_GT(jp->GetPixel(48, 32).r, 150);
  EXPECT_LT(jp->GetPixel(48, 32).g, 60);
  // Red is high in both the disc and the white field; green is the channel that tells them apart.
  EXPECT_GT(jp->GetPixel(12, 32).g, 230);
  // Europe: blue field, yellow stars on the ring.
  const PicturePtr eu = ui::RegionFlag("eu");
  // The ring of stars is hollow, so the centre shows the plain field.
  EXPECT_GT(eu->GetPixel(48, 32).b, 120);
  EXPECT_LT(eu->GetPixel(48, 32).r, 40);
  EXPECT_GT(eu->GetPixel(48, 12).r, 200) << "the star at twelve o'clock";
  // South America (Brazil): green field, yellow rhombus, blue globe.
  const PicturePtr sa = ui::RegionFlag("sa");
  // The corner lies outside the rhombus. The next point, 28 pixels left of the centre, is inside
  // the rhombus but outside the globe.
  EXPECT_GT(sa->GetPixel(4, 4).g, 120);
  EXPECT_GT(sa->GetPixel(20, 32).r, 200) << "the rhombus";
  EXPECT_GT(sa->GetPixel(44, 36).b, 90) << "the globe";
}

TEST_F(Settings, OnlyAChangeOfTabMovesThePanels) {
  Open();
  Animator* game =
      engine->Find("Canvas/SettingsScreen/GameSettingsPanel")->GetComponent<Animator>();
  Animator* network =
      engine->Find("Canvas/SettingsScreen/NetworkSettingsPanel")->GetComponent<Animator>();
  Press("Canvas/SettingsScreen/GameSettingsButton");
  // Moving a panel goes through a delayed call, so a pending one would show that the press had
  // started a change even before anything moved.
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
  // No press or refresh call follows, just one frame: the ping text has to pick up the new value
  // by itself.
  room.roundTrip = 42;
  harness->Step();
  EXPECT_EQ(TextAt(std::string(kNetwork) + "PingText"), "Ping: 42ms");
  // The connection is never set in this test, so the indicator keeps its unconnected colour.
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
  // The refused choice leaves the list open, which is why the same entry can be pressed again
  // below.
  EXPECT_EQ(TextAt("Canvas/SettingsScreen/MessagePanel/Text"), "Internet connection interrupted");
  EXPECT_EQ(PreferenceManager::Server(), "") << "stored nothing while not connected";

  Game().connectedToRoomServer = true;
  room.connected = true;
  Press(std::string(kNetwork) + "DropDownMenu/Server_jp");
  EXPECT_TRUE(Showing(GameScreens::LoadingScreen));
  EXPECT_EQ(PreferenceManager::Server(), "jp");
  EXPECT_EQ(room.disconnects, 1);
  // The double still reports a connection after the disconnect request, so these frames show that
  // the screen waits for the real drop.
  harness->Step(3);
  EXPECT_EQ(room.connects, 0) << "reconnected while the old connection was still up";
  room.connected = false;
  harness->Step(2);
  // Two frames have passed since the drop, so a count of exactly 1 also shows that the connect
  // request is not repeated on the next frame.
  EXPECT_EQ(room.connects, 1);
  // Called directly to refresh the row from the stored "jp", without waiting for the screen to do
  // it.
  Handler().UpdateServer();
  EXPECT_EQ(TextAt(std::string(kNetwork) + "CurrentRegion/CountryName"), "Japan");
  EXPECT_EQ(engine->Find(std::string(kNetwork) + "DropDownMenu/Server_jp/Status")
                ->GetComponent<Image>()
                ->color,
            Handler().green);
}

}  // namespace
}  // namespace quarzel::test
