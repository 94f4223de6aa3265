/*
 * Converts screens and screen animations to their names and back. Two constant tables hold the
 * names in the order of the enum values, so a value doubles as the index of its name. ToName reads
 * the entry at that index, and the FromName functions search the table and turn the matching index
 * back into a value. No state is kept between calls.
 */
#include "app/game_screens.h"

#include <array>

namespace quarzel {
namespace {

// The order must follow the numbers in GameScreens: entry 3, "ProfileScreen", belongs to the value
// 3. With fewer names than kGameScreensCount the array would end in null pointers, which the
// functions below cannot handle.
constexpr std::array<const char*, kGameScreensCount> kScreenNames = {"SplashScreen",
                                                                     "MainScreen",
                                                                     "LoginAndRegistrationScreen",
                                                                     "ProfileScreen",
                                                                     "SettingsScreen",
                                                                     "SelectGameTypeScreen",
                                                                     "OnlineMultiplayerScreen",
                                                                     "OfflineGamePlayScreen",
                                                                     "OnlineGamePlayScreen",
                                                                     "LeaderboardScreen",
                                                                     "LoadingScreen",
                                                                     "RulesScreen",
                                                                     "QuitScreen",
                                                                     "AboutUsScreen"};

constexpr std::array<const char*, 3> kAnimationNames = {"None", "MoveScreen", "ScaleScreen"};

}  // namespace

std::string ToName(GameScreens screen) {
  // A negative value turns into a huge unsigned index, so the one comparison below covers both
  // ends: -1 and 14 both give an empty name.
  const auto i = static_cast<std::size_t>(screen);
  return i < kScreenNames.size() ? kScreenNames[i] : "";
}

std::optional<GameScreens> GameScreensFromName(std::string_view name) {
  // The match is exact and case-sensitive: "MainScreen" gives the value 1, "mainscreen" gives
  // nullopt.
  for (std::size_t i = 0; i < kScreenNames.size(); ++i) {
    if (name == kScreenNames[i])
      return static_cast<GameScreens>(i);
  }
  return std::nullopt;
}

std::string ToName(ScreenAnimations animation) {
  const auto i = static_cast<std::size_t>(animation);
  return i < kAnimationNames.size() ? kAnimationNames[i] : "";
}

// "None" is a found value, not a failure, so callers must test the optional itself rather than
// compare with None.
std::optional<ScreenAnimations> ScreenAnimationsFromName(std::string_view name) {
  for (std::size_t i = 0; i < kAnimationNames.size(); ++i) {
    if (name == kAnimationNames[i])
      return static_cast<ScreenAnimations>(i);
  }
  return std::nullopt;
}

}  // namespace quarzel
