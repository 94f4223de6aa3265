/*
 * Keeps settings in a map in memory and mirrors them to a JSON file. The constructor loads the
 * file; a file it finds but cannot accept is renamed aside and the store starts empty. Setters and
 * deletions that alter the map go through Changed, which marks the store dirty, saves if so
 * configured and then tells the watchers. Save turns the whole map into text and replaces the file
 * in one step. Serialize and ParseEntry must agree on the entry forms, or files written here would
 * be refused at the next start.
 */
#include "platform/storage/settings_store.h"

#include <bit>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/storage/atomic_file.h"
#include "platform/storage/data_directory.h"

namespace quarzel {

namespace {

using Json = nlohmann::json;

// A settings file is a few kilobytes; anything this large is not ours.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{16} * 1024 * 1024;

// Decides whether text may go into the JSON as it is, since the library's dump throws on invalid
// UTF-8. Each sequence is decoded to its code point so the value can be checked, not just the bit
// pattern. Empty text is valid.
bool IsValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The top bits of the lead byte give the length and the rest start the code point. For E2 82
    // AC the length is 3 and the point grows from 2 to 130 to 8364, which is U+20AC.
    if ((lead & 0xE0U) == 0xC0U) {
      length = 2;
      point = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
      length = 3;
      point = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
      length = 4;
      point = lead & 0x07U;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0U) != 0x80U) {
        return false;
      }
      point = (point << 6U) | (next & 0x3FU);
    }
    // A point that would fit a shorter sequence is overlong: C0 AF decodes to 0x2F, below 0x80,
    // and is refused. Surrogates and points above 0x10FFFF are not valid either.
    const bool overlong = (length == 2 && point < 0x80) || (length == 3 && point < 0x800) ||
                          (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // The unsigned cast keeps bytes from 0x80 up from becoming negative indexes into the digit
    // table.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4U]);
    out.push_back(kDigits[b & 0x0FU]);
  }
  return out;
}

// Reverses ToHex and accepts only its lowercase digits: "ff" gives 15 * 16 + 15 = 255. On failure
// `bytes` may hold a partial result, so callers must not use it.
bool FromHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) {
    return false;
  }
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') {
      return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
    return -1;
  };
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// Has no colons or spaces, so it can be part of a file name.
std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// Reads one stored entry; false when it is not a form this store writes.
bool ParseEntry(const Json& entry, std::variant<std::int32_t, float, std::string>& out) {
  // An entry is an object with exactly one member, whose key names the kind, such as {"int": 5}.
  if (!entry.is_object() || entry.size() != 1) {
    return false;
  }
  // The object's own iterator: the key it returns lives in the object, whereas the
  // items() proxy's key dies with the temporary proxy value.
  const auto first = entry.begin();
  const std::string& kind = first.key();
  const Json& value = first.value();
  if (kind == "int") {
    if (value.is_number_integer()) {
      // Read at 64 bits so that the range check sees a number like 3000000000 instead of a value
      // already narrowed to 32 bits.
      const auto number = value.get<std::int64_t>();
      if (number < std::numeric_limits<std::int32_t>::min() ||
          number > std::numeric_limits<std::int32_t>::max()) {
        return false;
      }
      out = static_cast<std::int32_t>(number);
      return true;
    }
    return false;
  }
  if (kind == "float") {
    // Whole numbers are accepted as well, so {"float": 2} loads as 2.0.
    if (value.is_number()) {
      out = static_cast<float>(value.get<double>());
      return true;
    }
    if (value.is_string()) {
      const auto& word = value.get_ref<const std::string&>();
      if (word == "nan") {
        out = std::numeric_limits<float>::quiet_NaN();
      } else if (word == "inf") {
        out = std::numeric_limits<float>::infinity();
      } else if (word == "-inf") {
        out = -std::numeric_limits<float>::infinity();
      } else {
        return false;
      }
      return true;
    }
    return false;
  }
  if (kind == "string") {
    if (!value.is_string()) {
      return false;
    }
    out = value.get<std::string>();
    return true;
  }
  // Hex form of a string that is not valid UTF-8. It loads as an ordinary string, so GetString
  // sees no difference.
  if (kind == "bytes") {
    std::string bytes;
    if (!value.is_string() || !FromHex(value.get<std::string>(), bytes)) {
      return false;
    }
    out = std::move(bytes);
    return true;
  }
  return false;
}

}  // namespace

// The path must be set before Load, which reads it and may rename the file it names.
SettingsStore::SettingsStore(SettingsStoreOptions options_) : options(std::move(options_)) {
  const std::filesystem::path folder =
      options.directory.empty() ? DefaultDataDirectory() : options.directory;
  filePath = folder / kFileName;
  Load();
}

// Also gives a change whose earlier save failed one last try.
SettingsStore::~SettingsStore() {
  if (dirty) {
    Save();
  }
}

void SettingsStore::Report(const std::string& message) const {
  if (options.log) {
    options.log(message);
  } else {
    std::cerr << "settings: " << message << '\n';
  }
}

// Collects the entries in a local map and installs it only when all of them parsed, so a bad entry
// never leaves half a file in memory. Loading neither marks the store dirty nor tells watchers.
void SettingsStore::Load() {
  RemoveStaleTemporaryFiles(filePath);
  std::error_code ec;
  const auto status = std::filesystem::status(filePath, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) {
    return;  // first run
  }

  if (status.type() != std::filesystem::file_type::regular) {
    MoveAside("is not a regular file");
    return;
  }
  const std::uintmax_t size = std::filesystem::file_size(filePath, ec);
  if (ec) {
    MoveAside("cannot be read (" + ec.message() + ")");
    return;
  }
  // Checked before reading, because the whole file is then held in memory.
  if (size > kMaxFileBytes) {
    MoveAside("is too large (" + std::to_string(size) + " bytes)");
    return;
  }
  std::ifstream in(filePath, std::ios::binary);
  if (!in) {
    MoveAside("cannot be opened");
    return;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    MoveAside("cannot be read");
    return;
  }

  // With exceptions off, a syntax error gives a discarded value instead of a throw.
  const Json root = Json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    MoveAside("is not valid JSON");
    return;
  }
  // The order matters: each member is known to exist before it is indexed, and the version is
  // known to be an integer before it is read as one.
  if (!root.is_object() || !root.contains("version") || !root["version"].is_number_integer() ||
      root["version"].get<std::int64_t>() != kFormatVersion || !root.contains("values") ||
      !root["values"].is_object()) {
    MoveAside("is not a settings file of format version " + std::to_string(kFormatVersion));
    return;
  }
  std::map<std::string, Value, std::less<>> loaded;
  for (const auto& [key, entry] : root["values"].items()) {
    Value value;
    if (!ParseEntry(entry, value)) {
      MoveAside("has a bad entry for key \"" + key + "\"");
      return;
    }
    loaded.emplace(key, std::move(value));
  }
  values = std::move(loaded);
}

// Drops the contents and renames the bad file so that the next save cannot overwrite it. If the
// rename fails, saving is blocked for the rest of this store's life.
void SettingsStore::MoveAside(const std::string& problem) {
  values.clear();
  const std::string base = filePath.string() + ".corrupt-" + UtcStamp();
  std::filesystem::path aside = base;
  std::error_code ec;
  // Rename would silently replace an existing file, so "-1", "-2" and so on are tried until the
  // name is free. symlink_status makes a dangling link count as taken.
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n) {
    aside = base + "-" + std::to_string(n);
  }
  std::filesystem::rename(filePath, aside, ec);
  if (ec) {
    writeBlocked = true;
    Report("the settings file " + filePath.string() + " " + problem +
           "; using the default settings. It could not be moved aside (" + ec.message() +
           "), so changed settings will not be saved this session.");
    return;
  }
  Report("the settings file " + filePath.string() + " " + problem +
         "; using the default settings. The old file was kept as " + aside.string() + ".");
}

// Writes each value under the name of its kind, as in "volume": {"float": 0.5}, so that ParseEntry
// restores the same variant type.
std::string SettingsStore::Serialize() const {
  Json stored = Json::object();
  for (const auto& [key, value] : values) {
    Json entry = Json::object();
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      entry["int"] = *i;
    } else if (const auto* f = std::get_if<float>(&value)) {
      // JSON has no NaN or infinity; keep them as words so they survive.
      if (std::isnan(*f)) {
        entry["float"] = "nan";
      } else if (std::isinf(*f)) {
        entry["float"] = *f > 0 ? "inf" : "-inf";
      } else {
        // Every float fits a double exactly, so narrowing it again on load gives back the same
        // value.
        entry["float"] = static_cast<double>(*f);
      }
    } else {
      const auto& text = std::get<std::string>(value);
      if (IsValidUtf8(text)) {
        entry["string"] = text;
      } else {
        entry["bytes"] = ToHex(text);
      }
    }
    stored[key] = std::move(entry);
  }
  Json root = Json::object();
  root["format"] = "quarzel-settings";
  root["version"] = kFormatVersion;
  root["values"] = std::move(stored);
  return root.dump(2) + "\n";
}

// The dirty flag is cleared only after a successful write, so a failed save is tried again by the
// next change, explicit call or the destructor.
bool SettingsStore::Save() {
  if (!dirty) {
    return true;
  }
  if (writeBlocked) {
    return false;
  }
  std::string error;
  if (!WriteFileAtomically(filePath, Serialize(), error)) {
    // One report per run of failures, not one per slider step.
    if (!lastSaveFailed) {
      Report("cannot save the settings: " + error);
    }
    lastSaveFailed = true;
    return false;
  }
  if (lastSaveFailed) {
    Report("the settings are saved again");
  }
  lastSaveFailed = false;
  dirty = false;
  return true;
}

// The flag has to be set before Save, which returns early without it. Watchers are told even when
// the save fails, because the contents in memory did change.
void SettingsStore::Changed() {
  dirty = true;
  if (options.saveOnEveryChange) {
    Save();
  }
  // A watcher may add or end watches while it is told.
  std::vector<ChangeWatch> live;
  // Expired watches are dropped and the others copied as strong pointers. The calls then run over
  // the copy, so a watcher may grow the list, and one whose handle is released midway is still
  // called this round.
  std::erase_if(watchers, [&live](const auto& weak) {
    auto watch = weak.lock();
    if (!watch)
      return true;
    live.push_back(std::move(watch));
    return false;
  });
  for (const auto& watch : live)
    (*watch)();
}

// The store keeps only a weak pointer, so releasing the returned handle is what ends the watch.
SettingsStore::ChangeWatch SettingsStore::WatchChanges(std::function<void()> onChange) {
  auto watch = std::make_shared<const std::function<void()>>(std::move(onChange));
  watchers.push_back(watch);
  return watch;
}

// An invalid key is refused because, unlike a string value, a key has no hex form in the file.
void SettingsStore::SetValue(const std::string& key, Value value) {
  if (!IsValidUtf8(key)) {
    Report("ignored a setting whose key is not valid UTF-8");
    return;
  }
  // Writing an equal value causes no save and no notice. The kinds are compared first, so integer
  // 1 over float 1.0 counts as a change. For floats, comparing bits also makes rewriting the same
  // NaN a non-change, which == would not.
  const auto it = values.find(key);
  if (it != values.end()) {
    // Bitwise compare so that NaN or -0.0 written over another value still counts.
    const bool same = it->second.index() == value.index() &&
                      (std::holds_alternative<float>(value)
                           ? std::bit_cast<std::uint32_t>(std::get<float>(it->second)) ==
                                 std::bit_cast<std::uint32_t>(std::get<float>(value))
                           : it->second == value);
    if (same) {
      return;
    }
    it->second = std::move(value);
  } else {
    values.emplace(key, std::move(value));
  }
  Changed();
}

// Kinds are not converted: a key holding the float 3.0 gives the default here.
std::int32_t SettingsStore::GetInt(const std::string& key, std::int32_t defaultValue) const {
  const auto it = values.find(key);
  if (it == values.end()) {
    return defaultValue;
  }
  const auto* value = std::get_if<std::int32_t>(&it->second);
  return value == nullptr ? defaultValue : *value;
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
  const auto it = values.find(key);
  if (it == values.end()) {
    return defaultValue;
  }
  const auto* value = std::get_if<float>(&it->second);
  return value == nullptr ? defaultValue : *value;
}

std::string SettingsStore::GetString(const std::string& key,
                                     const std::string& defaultValue) const {
  const auto it = values.find(key);
  if (it == values.end()) {
    return defaultValue;
  }
  const auto* value = std::get_if<std::string>(&it->second);
  return value == nullptr ? defaultValue : *value;
}

void SettingsStore::SetInt(const std::string& key, std::int32_t value) {
  SetValue(key, value);
}
void SettingsStore::SetFloat(const std::string& key, float value) {
  SetValue(key, value);
}
void SettingsStore::SetString(const std::string& key, const std::string& value) {
  SetValue(key, value);
}

// True for a value of any kind, so a getter for another kind may still return its default.
bool SettingsStore::HasKey(const std::string& key) const {
  return values.count(key) != 0;
}

void SettingsStore::DeleteKey(const std::string& key) {
  // Deleting an absent key neither saves nor notifies.
  if (values.erase(key) != 0) {
    Changed();
  }
}

void SettingsStore::DeleteAll() {
  if (values.empty()) {
    return;
  }
  values.clear();
  Changed();
}

}  // namespace quarzel
