/*
 * Builds the splash screen under a canvas and drives it until the menu takes over. Build lays out
 * the title, tiles, progress bar and footer as named children, then attaches the handler, which
 * finds the bar and footer again by name. OnEnable notes the start time, Start fills in the footer
 * and schedules the hand-over, and Update writes Progress into the bar.
 */
#include "app/screens/splash_screen_handler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/game_screen.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "app/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

GameObject& SplashScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "SplashScreen", false);
  auto& screen = root.AddComponent<GameScreen>();
  screen.MyAnimationType = ScreenAnimations::None;
  ui::AddText(root, "Title", "QUARZEL", {0, 200}, {640, 140}, 96, true, ui::TextRole::OnBackground);
  ui::AddText(root, "Subtitle", "Dominoes where fives score", {0, 100}, {640, 60}, 32, false,
              ui::TextRole::OnBackground);
  // Each tile's pips add up to a multiple of five (10, 5, 10, 5, 5), in keeping with the subtitle.
  const int tiles[5][2] = {{5, 5}, {2, 3}, {6, 4}, {1, 4}, {0, 5}};
  for (int i = 0; i < 5; ++i) {
    Image& tile = ui::AddImage(root, "Tile" + std::to_string(i + 1),
                               {static_cast<float>(-200 + i * 100), -120}, {78, 156},
                               ui::TilePicture(tiles[i][0], tiles[i][1], art::ArtTheme::Light));
    // The tiles fan out around the middle one: i = 0 sits at x -200 turned by -16, i = 2 at 0
    // unturned, i = 4 at 200 turned by 16.
    tile.Object().transform.localRotation = static_cast<float>((i - 2) * 8);
  }
  ui::AddText(root, "Loading", "Loading\u2026", {0, -380}, {400, 50}, 26, false,
              ui::TextRole::OnBackground);
  // The way to the menu, filling while the splash stays.
  ui::AddImage(root, "ProgressTrack", {0, -430}, {400, 12}, ui::RoundedFill(400, 12, 6),
               Color{0, 0, 0, 60})
      .preserveAspect = false;
  Image& bar = ui::AddImage(root, "ProgressBar", {0, -430}, {400, 12}, ui::RoundedFill(400, 12, 6),
                            ui::kWhite);
  bar.preserveAspect = false;
  // Progress shows through fillAmount, not through the size, so the bar keeps matching its track.
  bar.filled = true;
  bar.fillMethod = FillMethod::Horizontal;
  bar.fillAmount = 0;
  ui::AddText(root, "Footer", "", {0, -580}, {680, 50}, 22, false, ui::TextRole::OnBackground);
  root.AddComponent<SplashScreenHandler>();
  return root;
}

std::string SplashScreenHandler::FooterText(int year) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "\u00A9 %04d Quarzel. All rights reserved.", year);
  return buffer;
}

int SplashScreenHandler::CurrentYear() {
  // The year comes from the UTC date, so near New Year it can differ from the local one.
  const auto today = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  return static_cast<int>(today.year());
}

void SplashScreenHandler::Start() {
  if (GameObject* footer = Object().Find("Footer"))
    footer->GetComponent<Text>()->text = FooterText(CurrentYear());
  // The hand-over runs on its own timer and does not consult Progress.
  Invoke("ShowMainScreen", kStaySeconds, [] { Show(GameScreens::MainScreen); });
}

void SplashScreenHandler::OnEnable() {
  started = GetEngine().Time();
}

float SplashScreenHandler::Progress() const {
  const double done = (GetEngine().Time() - started) / kStaySeconds;
  // The bar never runs ahead of the start-up work still being done behind the splash.
  const UIManager* ui = UIManager::Instance();
  // The slower of time and start-up work sets the bar: 1.5 seconds in with 0.3 of the work done
  // gives 0.3, and with the work finished 0.5. Without a UI manager, time alone counts.
  const double built = ui != nullptr ? ui->StartupProgress() : 1.0;
  return static_cast<float>(std::clamp(std::min(done, built), 0.0, 1.0));
}

void SplashScreenHandler::Update() {
  // Runs only while the splash is up: it is switched off with the rest at the hand-over.
  if (GameObject* bar = Object().Find("ProgressBar"))
    bar->GetComponent<Image>()->fillAmount = Progress();
}

}  // namespace quarzel
