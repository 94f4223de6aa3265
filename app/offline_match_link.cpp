/*
 * Connects the offline match to the rest of the app in both directions. Build makes the table with
 * this object as its host; from then on the match asks it for preferences, turn time and effects,
 * and the match screen uses it to start, reset and read the match. Results travel on to the
 * registered sink and are dropped while there is none. Services and singletons are looked up at
 * each call, so one that is absent just gives a neutral answer or no effect.
 */
#include "app/offline_match_link.h"

#include "app/app_services.h"
#include "app/audio_manager.h"
#include "app/cloud_link.h"
#include "app/game_play_background_handler.h"
#include "app/ports/master_mode_port.h"
#include "app/preference_manager.h"
#include "app/screens/main_screen_handler.h"
#include "app/ui_manager.h"
#include "engine/board/domino_positions_manager.h"
#include "engine/presentation/table_presenter.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "engine/turn_flow/offline_table.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/services/device_services.h"

namespace quarzel {

void OfflineMatchLink::Build(Engine& engine) {
  // A second call does nothing, which keeps a single table and a single background handler.
  if (manager != nullptr)
    return;
  manager = &BuildOfflineTable(engine, *this);
  auto felt = manager->Presenter()->Refs().background.lock();
  // The table is usable without its background object, so only the theming is skipped.
  if (!felt)
    return;
  if (modeOverride) {
    // The theme is fixed here for the whole run, with no handler added to follow later changes.
    // Any override other than "Dark" gives the light felt.
    const bool dark = *modeOverride == "Dark";
    felt->GetComponent<Image>()->SetPictureSource(
        [dark] { return TablePresenter::Felt(dark ? art::ArtTheme::Dark : art::ArtTheme::Light); });
  } else {
    felt->AddComponent<GamePlayBackgroundHandler>();
  }
}

std::string OfflineMatchLink::Mode() {
  // An override replaces the stored value for this run without writing to the preferences.
  return modeOverride ? *modeOverride : PreferenceManager::Mode();
}

int OfflineMatchLink::DominoSelected() {
  return styleOverride ? *styleOverride : PreferenceManager::DominoSelected();
}

std::string OfflineMatchLink::DifficultyMode() {
  return PreferenceManager::DifficultyMode();
}

std::string OfflineMatchLink::Vibration() {
  return PreferenceManager::Vibration();
}

int OfflineMatchLink::WinningPoints() {
  return PreferenceManager::WinningPoints();
}

PicturePtr OfflineMatchLink::PlayerAvatar() {
  // The picture the main screen shows as the player's avatar, whatever fetched it.
  const UIManager* ui = UIManager::Instance();
  const auto* menu =
      ui != nullptr ? ui->Handler<MainScreenHandler>(GameScreens::MainScreen) : nullptr;
  return menu != nullptr ? menu->AvatarPicture() : nullptr;
}

std::string OfflineMatchLink::Username() {
  return PreferenceManager::Username();
}

bool OfflineMatchLink::IsMasterModePlaying() {
  return services.masterMode != nullptr && services.masterMode->isMasterModePlaying();
}

float OfflineMatchLink::PlayerTimeOut() {
  // playMasterTimer is the fallback handed to the cloud lookup.
  return CloudPlayMasterTimer(playMasterTimer);
}

void OfflineMatchLink::PlayPointsSound() {
  if (auto* audio = AudioManager::Instance())
    audio->PlayPointsSound();
}

void OfflineMatchLink::Vibrate() {
  if (services.device != nullptr)
    services.device->Vibrate();
}

void OfflineMatchLink::SetEndDueToTime(bool value) {
  if (sink != nullptr)
    sink->SetEndDueToTime(value);
}

void OfflineMatchLink::DisplayResult(const std::string& winner) {
  if (sink != nullptr)
    sink->DisplayResult(winner);
}

void OfflineMatchLink::SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) {
  if (sink != nullptr)
    sink->SetResultEntry(seatIndex, name, std::move(picture));
}

void OfflineMatchLink::StartGame() {
  if (manager != nullptr)
    manager->StartGame();
}

void OfflineMatchLink::ResetGame() {
  if (manager != nullptr)
    manager->ResetGame();
}

void OfflineMatchLink::ResetBoardPositions() {
  // Goes to the board's own manager, not the match manager, so the board can be cleared without
  // resetting the match.
  if (auto* positions = DominoPositionsManager::Instance())
    positions->ResetGame();
}

int OfflineMatchLink::MatchPoints(int seat) const {
  if (manager == nullptr || seat < 1 || seat > 4)
    return 0;
  // Seats count from 1 and the points array from 0, so seat 4 reads index 3. Seats outside 1 to 4
  // have already returned 0.
  return manager->Match().State().points[static_cast<std::size_t>(seat - 1)];
}

Color OfflineMatchLink::HighlightColor() const {
  if (auto* positions = DominoPositionsManager::Instance())
    return positions->orangeColor;
  // The fallback orange keeps the screen's highlight visible when there is no board to ask.
  return Color{255, 153, 0, 255};
}

}  // namespace quarzel
