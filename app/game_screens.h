#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarzel {

// The fourteen screens; the numbers are fixed.
enum class GameScreens {
  SplashScreen = 0,
  MainScreen = 1,
  LoginAndRegistrationScreen = 2,
  ProfileScreen = 3,
  SettingsScreen = 4,
  SelectGameTypeScreen = 5,
  OnlineMultiplayerScreen = 6,
  OfflineGamePlayScreen = 7,
  OnlineGamePlayScreen = 8,
  LeaderboardScreen = 9,
  LoadingScreen = 10,
  RulesScreen = 11,
  QuitScreen = 12,
  AboutUsScreen = 13,
};
inline constexpr int kGameScreensCount = 14;

std::string ToName(GameScreens screen);
std::optional<GameScreens> GameScreensFromName(std::string_view name);

// The enter animation of a screen or panel.
enum class ScreenAnimations { None = 0, MoveScreen = 1, ScaleScreen = 2 };

std::string ToName(ScreenAnimations animation);
std::optional<ScreenAnimations> ScreenAnimationsFromName(std::string_view name);

}  // namespace quarzel
