#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quarzel {

using SettingsLog = std::function<void(const std::string& message)>;

struct SettingsStoreOptions {
  // Folder holding settings.json; empty means DefaultDataDirectory().
  std::filesystem::path directory;
  // Receives problems with the file (corrupt, unreadable, cannot save); stderr when empty.
  SettingsLog log;
  // Every change is written at once, so nothing is lost when the game is killed. Turn off
  // to batch many changes and call Save() yourself.
  bool saveOnEveryChange = true;
};

// The key-value settings store: per key one 32-bit integer, float or string. Keys are
// compared exactly, letter case included. A read names the default returned when the key
// is absent or holds another kind of value. Main thread only.
class SettingsStore {
 public:
  static constexpr const char* kFileName = "settings.json";
  static constexpr int kFormatVersion = 1;

  explicit SettingsStore(SettingsStoreOptions options = {});
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  // Writes pending changes.
  ~SettingsStore();

  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0F) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

  void SetInt(const std::string& key, std::int32_t value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);

  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes the contents if they changed since the last successful write. Returns true
  // when the file on disk matches the store.
  bool Save();
  bool HasUnsavedChanges() const { return dirty; }

  const std::filesystem::path& FilePath() const { return filePath; }

  // Calls `onChange` after every change of the contents (a set that changes a value, a
  // deletion) for as long as the returned handle is kept; either may outlive the other.
  using ChangeWatch = std::shared_ptr<const std::function<void()>>;
  [[nodiscard]] ChangeWatch WatchChanges(std::function<void()> onChange);

 private:
  using Value = std::variant<std::int32_t, float, std::string>;

  void Load();
  void SetValue(const std::string& key, Value value);
  void Changed();
  void Report(const std::string& message) const;
  void MoveAside(const std::string& problem);
  std::string Serialize() const;

  SettingsStoreOptions options;
  std::filesystem::path filePath;
  std::map<std::string, Value, std::less<>> values;
  bool dirty = false;
  // Set when a bad file could not be moved aside: writing would destroy it.
  bool writeBlocked = false;
  bool lastSaveFailed = false;
  std::vector<std::weak_ptr<const std::function<void()>>> watchers;
};

}  // namespace quarzel
