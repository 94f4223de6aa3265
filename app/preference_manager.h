#pragma once

#include <cstdint>
#include <string>

namespace quarzel {

class SettingsStore;

// Every player setting and the cached profile, as static properties over the settings
// store. Getters return the default of their key when it is absent; setters write at
// once. The program (or a test) attaches the store before the first scene loads.
class PreferenceManager {
 public:
  static void UseStore(SettingsStore* store);
  static SettingsStore* Store();

  static std::string Username();
  static void Username(const std::string& value);
  static std::string Email();
  static void Email(const std::string& value);
  static std::int32_t TotalGamesPlayed();
  static void TotalGamesPlayed(std::int32_t value);
  static std::int32_t Wins();
  static void Wins(std::int32_t value);
  static std::string Mode();
  static void Mode(const std::string& value);
  static std::string Vibration();
  static void Vibration(const std::string& value);
  static std::string DifficultyMode();
  static void DifficultyMode(const std::string& value);
  static std::int32_t WinningPoints();
  static void WinningPoints(std::int32_t value);
  static std::int32_t DominoSelected();
  static void DominoSelected(std::int32_t value);
  static std::string RoomKey();
  static void RoomKey(const std::string& value);
  static float Music();
  static void Music(float value);
  static float SFX();
  static void SFX(float value);
  static std::string Server();
  static void Server(const std::string& value);

  // Keys used directly by their owners, read and written through the store.
  static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
  static void SetInt(const std::string& key, std::int32_t value);
  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static void SetString(const std::string& key, const std::string& value);

  // Signed in means a stored user name.
  static bool IsSignedIn() { return !Username().empty(); }

  // Entering master mode keeps the player's own difficulty and forces "Hard"; restoring
  // puts a kept one back and clears it.
  static void SaveDifficultyForMasterMode();
  static void RestoreSavedDifficulty();
};

// Stored keys, spelled exactly as stored.
namespace keys {
inline constexpr const char* kUserName = "USER_NAME";
inline constexpr const char* kEmail = "EMAIL";
inline constexpr const char* kTotalGamesPlayed = "TOTAL_GAMES_PLAYED";
inline constexpr const char* kWins = "WINS";
inline constexpr const char* kMode = "MODE";
inline constexpr const char* kVibration = "VIBRATION";
inline constexpr const char* kDifficultyMode = "DIFFICULTY_MODE";
inline constexpr const char* kWinningPoints = "WINNING_POINTS";
inline constexpr const char* kDominoSelected = "DOMINO_SELECTED";
inline constexpr const char* kRoomKey = "ROOM_KEY";
inline constexpr const char* kMusic = "MUSIC";
inline constexpr const char* kSFX = "SFX";
inline constexpr const char* kServer = "SERVER";
inline constexpr const char* kSelectedColor = "SelectedColor";
inline constexpr const char* kPaymentEmail = "paymentEmail";
inline constexpr const char* kMasterModeMarker = "Mode";
inline constexpr const char* kCurrectDifficultyMode = "currectDifficultyMode";
inline constexpr const char* kEntryFeeAmount = "EntryFeeAmount";
}  // namespace keys

}  // namespace quarzel
