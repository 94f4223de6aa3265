// The settings file as the game reads it at start: any bytes in settings.json through the
// store's own load, then what it accepted written back and read again unchanged.
#include <bit>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "platform/storage/settings_store.h"

namespace {

using quarzel::SettingsStore;
using quarzel::SettingsStoreOptions;
using quarzel::fuzz::Require;

// Every stored kind of value under `key` reads alike from both stores.
void RequireSameValue(const SettingsStore& a, const SettingsStore& b, const std::string& key) {
  Require(a.HasKey(key) == b.HasKey(key), "a key survives the write back");
  Require(a.GetInt(key, 7) == b.GetInt(key, 7), "an int survives the write back");
  Require(std::bit_cast<std::uint32_t>(a.GetFloat(key, 7.0F)) ==
              std::bit_cast<std::uint32_t>(b.GetFloat(key, 7.0F)),
          "a float survives the write back bit for bit");
  Require(a.GetString(key, "d") == b.GetString(key, "d"), "a string survives the write back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quarzel::fuzz::FuzzFolder folder("settings");
  folder.Empty();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(folder.Path() / SettingsStore::kFileName, std::ios::binary);
    out << text;
  }

  std::vector<std::string> reports;
  SettingsStoreOptions options;
  options.directory = folder.Path();
  options.log = [&reports](const std::string& message) { reports.push_back(message); };
  SettingsStore first(options);

  // The keys the file names, when it is JSON at all (what the store accepted is among them).
  std::vector<std::string> keys;
  const auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_object() && root.contains("values") && root["values"].is_object()) {
    for (const auto& item : root["values"].items())
      keys.push_back(item.key());
  }
  if (!reports.empty()) {
    // A file it could not use is moved aside and the store starts from defaults.
    for (const auto& key : keys)
      Require(!first.HasKey(key), "a refused file leaves no values behind");
  }

  // A change makes it write everything it holds; a second store must read all of it back.
  first.SetInt("fuzz.probe", 1);
  Require(first.Save(), "the store saves into a writable folder");
  std::vector<std::string> again;
  SettingsStoreOptions secondOptions = options;
  secondOptions.log = [&again](const std::string& message) { again.push_back(message); };
  const SettingsStore second(secondOptions);
  Require(again.empty(), "the store reads its own file without a problem");
  for (const auto& key : keys)
    RequireSameValue(first, second, key);
  RequireSameValue(first, second, "fuzz.probe");
  return 0;
}
