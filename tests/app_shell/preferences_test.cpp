/*
 * Checks the player's saved preferences, the name conversions of the shell's enums and the loader
 * of the JSON settings file. The preference tests share a fixture that puts a SettingsStore over a
 * temporary folder and hands it to PreferenceManager, whose functions are static. Values are then
 * read back through the manager and also straight from the store, which shows the key each one
 * really lands under. Since the manager outlives every test, a store is attached before the test
 * body and detached before it is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/game_screens.h"
#include "app/preference_manager.h"
#include "app/shell_settings.h"
#include "app/vibration_state.h"
#include "platform/storage/settings_store.h"
#include "tests/platform_storage/temp_folder.h"

namespace quarzel::test {
namespace {

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  // Runs before the fixture's members are destroyed, so the manager has let go of the store by the
  // time it is freed.
  void TearDown() override { PreferenceManager::UseStore(nullptr); }
  // Acts as an application restart: called again, it builds a second store over the same folder,
  // so only what reached the folder survives. The manager is detached first, then the old store
  // goes. Without the explicit reset the new store would be built while the old one still existed,
  // because make_unique runs before the assignment frees the old object.
  void Open() {
    PreferenceManager::UseStore(nullptr);
    store.reset();
    SettingsStoreOptions options;
    options.directory = folder.Path();
    store = std::make_unique<SettingsStore>(options);
    PreferenceManager::UseStore(store.get());
  }
  // Declared before the store so that it is destroyed after it; the folder is there for the
  // store's whole life.
  TempFolder folder;
  std::unique_ptr<SettingsStore> store;
};

TEST_F(Preferences, EveryKeyHasItsDefaultOnAFreshInstallAndKeepsWhatIsWritten) {
  struct Case {
    const char* key;
    std::function<std::string()> get;
    std::function<void()> set;
    std::string defaultValue;
    std::string written;
  };
  using P = PreferenceManager;
  // Numbers are compared as text, so one table serves every type. The floats go through
  // std::to_string on both sides, which avoids writing out by hand how 0.8F prints.
  const Case cases[] = {
      {"USER_NAME", [] { return P::Username(); }, [] { P::Username("ada"); }, "", "ada"},
      {"EMAIL", [] { return P::Email(); }, [] { P::Email("a@b.c"); }, "", "a@b.c"},
      {"TOTAL_GAMES_PLAYED", [] { return std::to_string(P::TotalGamesPlayed()); },
       [] { P::TotalGamesPlayed(12); }, "0", "12"},
      {"WINS", [] { return std::to_string(P::Wins()); }, [] { P::Wins(5); }, "0", "5"},
      {"MODE", [] { return P::Mode(); }, [] { P::Mode("Dark"); }, "Light", "Dark"},
      {"VIBRATION", [] { return P::Vibration(); }, [] { P::Vibration("Off"); }, "On", "Off"},
      {"DIFFICULTY_MODE", [] { return P::DifficultyMode(); }, [] { P::DifficultyMode("Medium"); },
       "Easy", "Medium"},
      {"WINNING_POINTS", [] { return std::to_string(P::WinningPoints()); },
       [] { P::WinningPoints(100); }, "50", "100"},
      {"DOMINO_SELECTED", [] { return std::to_string(P::DominoSelected()); },
       [] { P::DominoSelected(2); }, "1", "2"},
      {"ROOM_KEY", [] { return P::RoomKey(); }, [] { P::RoomKey("K7"); }, "", "K7"},
      {"MUSIC", [] { return std::to_string(P::Music()); }, [] { P::Music(0.3F); },
       std::to_string(0.8F), std::to_string(0.3F)},
      {"SFX", [] { return std::to_string(P::SFX()); }, [] { P::SFX(0.0F); }, std::to_string(0.8F),
       std::to_string(0.0F)},
      {"SERVER", [] { return P::Server(); }, [] { P::Server("eu"); }, "", "eu"},
  };
  // All defaults are read before the first write, so a setter that touched another preference's
  // key cannot disturb this pass.
  for (const Case& c : cases)
    EXPECT_EQ(c.get(), c.defaultValue) << c.key;
  for (const Case& c : cases) {
    c.set();
    EXPECT_TRUE(store->HasKey(c.key)) << c.key << " is stored under another key";
  }
  // Reading through the manager alone would not notice a wrong key, as getter and setter could
  // share the mistake; the HasKey check above covers that.
  Open();  // a new run over the same folder
  for (const Case& c : cases)
    EXPECT_EQ(c.get(), c.written) << c.key;
  EXPECT_EQ(PreferenceManager::GetInt(keys::kEntryFeeAmount, 0), 0);
}

// The two keys differ only in letter case, "MODE" for the theme and "Mode" for the marker, so the
// store has to compare keys case-sensitively.
TEST_F(Preferences, TheThemeAndTheMasterModeMarkerAreDifferentKeys) {
  PreferenceManager::Mode("Dark");
  PreferenceManager::SetString(keys::kMasterModeMarker, "Master");
  EXPECT_EQ(PreferenceManager::Mode(), "Dark");
  EXPECT_EQ(store->GetString("Mode"), "Master");
  EXPECT_EQ(store->GetString("MODE"), "Dark");
}

TEST_F(Preferences, MasterModeKeepsTheDifficultyAndRestoresItOnce) {
  PreferenceManager::DifficultyMode("Medium");
  PreferenceManager::SaveDifficultyForMasterMode();
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard");
  EXPECT_EQ(store->GetString("currectDifficultyMode"), "Medium");
  // Entering again before a restore keeps what is then in force.
  PreferenceManager::SaveDifficultyForMasterMode();
  // The second save copies the difficulty now in force, which the first save had already turned to
  // "Hard", so the kept "Medium" is overwritten.
  EXPECT_EQ(store->GetString("currectDifficultyMode"), "Hard");
  // Puts "Medium" back by hand; with "Hard" both kept and in force, a restore would change nothing
  // visible.
  PreferenceManager::SetString(keys::kCurrectDifficultyMode, "Medium");
  PreferenceManager::RestoreSavedDifficulty();
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Medium");
  // The "?" fallback differs from the expected value, so this also fails if restoring removes the
  // key instead of leaving it stored.
  EXPECT_EQ(store->GetString("currectDifficultyMode", "?"), "");
  // "Easy" differs from the "Medium" restored before, so a second restore that still applied the
  // old value would show.
  PreferenceManager::DifficultyMode("Easy");
  PreferenceManager::RestoreSavedDifficulty();
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Easy") << "nothing kept, nothing restored";
}

TEST(ShellEnums, NamesRoundTripAndUnknownNamesMatchNothing) {
  for (int i = 0; i < kGameScreensCount; ++i) {
    const auto screen = static_cast<GameScreens>(i);
    EXPECT_EQ(GameScreensFromName(ToName(screen)), screen);
  }
  EXPECT_EQ(ToName(GameScreens::AboutUsScreen), "AboutUsScreen");
  // Pins the number as well as the name: inserting or reordering screens ahead of this one fails
  // here.
  EXPECT_EQ(static_cast<int>(GameScreens::LoadingScreen), 10);
  EXPECT_FALSE(GameScreensFromName("mainscreen").has_value());
  EXPECT_EQ(VibrationStateFromName("Off"), VibrationState::Off);
  EXPECT_EQ(ToName(VibrationState::On), "On");
  EXPECT_FALSE(VibrationStateFromName("on").has_value());
  EXPECT_EQ(ScreenAnimationsFromName("ScaleScreen"), ScreenAnimations::ScaleScreen);
}

TEST(ShellSettingsFile, ReadsKnownFieldsAndRefusesAnythingElseWithoutChangingTheSettings) {
  TempFolder folder;
  struct Case {
    const char* json;
    bool ok;
    const char* errorPart;
  };
  const Case cases[] = {
      {R"({"bannerADID": "ca-app-pub-1/2", "houseAdLoadSeconds": 0.5})", true, ""},
      {R"({"platform": "iPhone"})", true, ""},
      {R"({"bannerADID": 7})", false, "must be a string"},
      {R"({"unknown": "x"})", false, "unknown setting"},
      {R"({"cloud": {"serverUrl": "https://q.example"}, "payment": {}})", true, ""},
      {R"({"cloud": "https://q.example"})", false, "must be an object"},
      {R"({"platform": "Windows"})", false, "platform"},
      {R"({"houseAdLoadSeconds": -1})", false, "houseAdLoadSeconds"},
      {R"([1, 2])", false, "not a JSON object"},
      {R"({"bannerADID": )", false, "not a JSON object"},
  };
  for (const Case& c : cases) {
    const auto file = folder.Path() / "deployment.json";
    WriteWholeFile(file, c.json);
    // Settings and error are new for each case, so neither a value nor a message can carry over
    // from the case before, though the file is overwritten in place.
    ShellSettings settings;
    std::string error;
    EXPECT_EQ(LoadShellSettings(file.string(), settings, error), c.ok) << c.json;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.json << ": " << error;
    if (!c.ok) {
      EXPECT_EQ(settings.bannerADID, ShellSettings{}.bannerADID)
          << "a refused file changed settings";
    }
  }
  // A file that cannot be opened is told apart from one with bad content by its own message.
  ShellSettings settings;
  std::string error;
  EXPECT_FALSE(LoadShellSettings((folder.Path() / "missing.json").string(), settings, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace quarzel::test
