/*
 * Reads and writes player settings through one process-wide store pointer, which UseStore must set
 * first. Each property is a pair of overloads: without an argument it reads, with one it writes.
 * Both go through the typed helpers below, so the check for a missing store sits in one place: a
 * read then gives the default, a write is logged and dropped. Master mode adds a two-step exchange
 * that keeps the difficulty under a second key and later puts it back.
 */
#include "app/preference_manager.h"

#include <cstdio>

#include "app/shell_names.h"
#include "platform/storage/settings_store.h"

namespace quarzel {
namespace {

// Not owned: nothing here deletes it, so the store must stay alive until UseStore replaces it or
// sets null.
SettingsStore* store = nullptr;

// Reports the lost write and lets the caller carry on; the value is not queued for a store
// attached later.
void NoStore(const char* key) {
  std::fprintf(stderr, "quarzel: preference %s written before a settings store was attached\n",
               key);
}

// The fallback goes to the store as well, so an absent key and an absent store read the same.
std::string ReadString(const char* key, const std::string& fallback) {
  return store != nullptr ? store->GetString(key, fallback) : fallback;
}
std::int32_t ReadInt(const char* key, std::int32_t fallback) {
  return store != nullptr ? store->GetInt(key, fallback) : fallback;
}
float ReadFloat(const char* key, float fallback) {
  return store != nullptr ? store->GetFloat(key, fallback) : fallback;
}
void WriteString(const char* key, const std::string& value) {
  if (store == nullptr)
    return NoStore(key);
  store->SetString(key, value);
}
void WriteInt(const char* key, std::int32_t value) {
  if (store == nullptr)
    return NoStore(key);
  store->SetInt(key, value);
}
void WriteFloat(const char* key, float value) {
  if (store == nullptr)
    return NoStore(key);
  store->SetFloat(key, value);
}

}  // namespace

void PreferenceManager::UseStore(SettingsStore* s) {
  store = s;
}
SettingsStore* PreferenceManager::Store() {
  return store;
}

std::string PreferenceManager::Username() {
  return ReadString(keys::kUserName, "");
}
void PreferenceManager::Username(const std::string& v) {
  WriteString(keys::kUserName, v);
}
std::string PreferenceManager::Email() {
  return ReadString(keys::kEmail, "");
}
void PreferenceManager::Email(const std::string& v) {
  WriteString(keys::kEmail, v);
}
std::int32_t PreferenceManager::TotalGamesPlayed() {
  return ReadInt(keys::kTotalGamesPlayed, 0);
}
void PreferenceManager::TotalGamesPlayed(std::int32_t v) {
  WriteInt(keys::kTotalGamesPlayed, v);
}
std::int32_t PreferenceManager::Wins() {
  return ReadInt(keys::kWins, 0);
}
void PreferenceManager::Wins(std::int32_t v) {
  WriteInt(keys::kWins, v);
}
std::string PreferenceManager::Mode() {
  return ReadString(keys::kMode, names::kLight);
}
void PreferenceManager::Mode(const std::string& v) {
  WriteString(keys::kMode, v);
}
std::string PreferenceManager::Vibration() {
  return ReadString(keys::kVibration, "On");
}
void PreferenceManager::Vibration(const std::string& v) {
  WriteString(keys::kVibration, v);
}
std::string PreferenceManager::DifficultyMode() {
  return ReadString(keys::kDifficultyMode, names::kEasy);
}
void PreferenceManager::DifficultyMode(const std::string& v) {
  WriteString(keys::kDifficultyMode, v);
}
std::int32_t PreferenceManager::WinningPoints() {
  return ReadInt(keys::kWinningPoints, 50);
}
void PreferenceManager::WinningPoints(std::int32_t v) {
  WriteInt(keys::kWinningPoints, v);
}
std::int32_t PreferenceManager::DominoSelected() {
  return ReadInt(keys::kDominoSelected, 1);
}
void PreferenceManager::DominoSelected(std::int32_t v) {
  WriteInt(keys::kDominoSelected, v);
}
std::string PreferenceManager::RoomKey() {
  return ReadString(keys::kRoomKey, "");
}
void PreferenceManager::RoomKey(const std::string& v) {
  WriteString(keys::kRoomKey, v);
}
float PreferenceManager::Music() {
  return ReadFloat(keys::kMusic, 0.8F);
}
void PreferenceManager::Music(float v) {
  WriteFloat(keys::kMusic, v);
}
float PreferenceManager::SFX() {
  return ReadFloat(keys::kSFX, 0.8F);
}
void PreferenceManager::SFX(float v) {
  WriteFloat(keys::kSFX, v);
}
std::string PreferenceManager::Server() {
  return ReadString(keys::kServer, "");
}
void PreferenceManager::Server(const std::string& v) {
  WriteString(keys::kServer, v);
}

// The default comes from the caller here, so callers that share a key must pass the same one to
// agree on an unset value.
std::int32_t PreferenceManager::GetInt(const std::string& key, std::int32_t defaultValue) {
  return ReadInt(key.c_str(), defaultValue);
}
void PreferenceManager::SetInt(const std::string& key, std::int32_t value) {
  WriteInt(key.c_str(), value);
}
std::string PreferenceManager::GetString(const std::string& key, const std::string& defaultValue) {
  return ReadString(key.c_str(), defaultValue);
}
void PreferenceManager::SetString(const std::string& key, const std::string& value) {
  WriteString(key.c_str(), value);
}

void PreferenceManager::SaveDifficultyForMasterMode() {
  // The old value is copied before Hard overwrites it: a player on Easy ends with Easy kept and
  // Hard active. In the other order Hard would be kept.
  SetString(keys::kCurrectDifficultyMode, DifficultyMode());
  DifficultyMode(names::kHard);
}

void PreferenceManager::RestoreSavedDifficulty() {
  const std::string saved = GetString(keys::kCurrectDifficultyMode, "");
  // With nothing kept, the current difficulty stands, so a repeated restore changes nothing.
  if (saved.empty())
    return;
  DifficultyMode(saved);
  // Cleared once used; otherwise a later restore would undo a difficulty picked since.
  SetString(keys::kCurrectDifficultyMode, "");
}

}  // namespace quarzel
