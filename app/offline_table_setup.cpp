/*
 * Hosts an offline match using little more than the settings store. Preferences come from the
 * store, or from fixed defaults when there is no store, and the tile theme and style can be
 * overridden for one run. Sound and vibration are skipped when their players are absent. The
 * result is kept in lastResult and written to stderr.
 */
#include "app/offline_table_setup.h"

#include <cstdio>

#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/services/device_services.h"
#include "platform/storage/settings_store.h"

namespace quarzel {

std::string StoredSettingsMatchHost::Mode() {
  // The override is tested before the store, so it works without one too.
  if (modeOverride)
    return *modeOverride;
  return store != nullptr ? store->GetString("MODE", "Light") : "Light";
}

int StoredSettingsMatchHost::DominoSelected() {
  if (styleOverride)
    return *styleOverride;
  return store != nullptr ? store->GetInt("DOMINO_SELECTED", 1) : 1;
}

std::string StoredSettingsMatchHost::DifficultyMode() {
  return store != nullptr ? store->GetString("DIFFICULTY_MODE", "Easy") : "Easy";
}

std::string StoredSettingsMatchHost::Vibration() {
  return store != nullptr ? store->GetString("VIBRATION", "On") : "On";
}

int StoredSettingsMatchHost::WinningPoints() {
  return store != nullptr ? store->GetInt("WINNING_POINTS", 50) : 50;
}

std::string StoredSettingsMatchHost::Username() {
  return store != nullptr ? store->GetString("USER_NAME", "") : "";
}

void StoredSettingsMatchHost::PlayPointsSound() {
  if (effects == nullptr || !pointsClip)
    return;
  // The clip is assigned on each call because effects is a plain pointer set from outside, and its
  // clip may have been changed since.
  effects->clip = pointsClip;
  effects->Play();
}

void StoredSettingsMatchHost::Vibrate() {
  if (device != nullptr)
    device->Vibrate();
}

void StoredSettingsMatchHost::DisplayResult(const std::string& winner) {
  lastResult = winner;
  // The suffix depends on endDueToTime, so SetEndDueToTime must be called before this. A win by
  // "Ann" with the flag set logs "quarzel: match won by Ann (time out)".
  std::fprintf(stderr, "quarzel: match won by %s%s\n", winner.c_str(),
               endDueToTime ? " (time out)" : "");
}

}  // namespace quarzel
