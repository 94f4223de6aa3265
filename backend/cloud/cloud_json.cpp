/*
 * Turns user and match records into JSON text, and reads match text and loosely typed stored
 * values back. Both writers build an object key by key and dump it. The match reader parses the
 * text, then passes each field through the same two value converters that serve single values: one
 * yields text for anything, the other yields a 32-bit integer or nothing. Unreadable input is
 * reported as an empty optional.
 */
#include "backend/cloud/cloud_json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quarzel {

std::string UserToJson(const User& user) {
  // ordered_json keeps insertion order, whereas plain json would sort the keys, so the order of
  // these assignments is the order in the text.
  nlohmann::ordered_json out;
  out["username"] = user.username;
  out["totalGamesPlayed"] = user.totalGamesPlayed;
  out["wins"] = user.wins;
  out["email"] = user.email;
  out["TotalEarnedCoins"] = user.TotalEarnedCoins;
  out["coins"] = user.coins;
  return out.dump();
}

std::string MatchDataToJson(const MatchData& match) {
  nlohmann::ordered_json out;
  out["coinsBefore"] = match.coinsBefore;
  out["coinsAfter"] = match.coinsAfter;
  out["matchWinOrLose"] = match.matchWinOrLose;
  out["playWithBotorPlayer"] = match.playWithBotorPlayer;
  out["entryFee"] = match.entryFee;
  out["time"] = match.time;
  return out.dump();
}

std::optional<MatchData> MatchDataFromJson(const std::string& text) {
  const nlohmann::json in = nlohmann::json::parse(text, nullptr, false);
  // With exceptions turned off, malformed text parses to a discarded value, which fails this test
  // just as an array or a bare number does.
  if (!in.is_object())
    return std::nullopt;
  MatchData match;
  // An absent key keeps the default of 0 and succeeds; a key that is present but unreadable, null
  // included, rejects the whole record.
  const auto integer = [&](const char* key, std::int32_t* target) {
    if (!in.contains(key))
      return true;
    const auto value = ReadInt32(in[key]);
    if (value)
      *target = *value;
    return value.has_value();
  };
  const auto text_ = [&](const char* key, std::string* target) {
    if (in.contains(key))
      *target = ValueText(in[key]);
  };
  if (!integer("coinsBefore", &match.coinsBefore) || !integer("coinsAfter", &match.coinsAfter) ||
      !integer("entryFee", &match.entryFee))
    return std::nullopt;
  text_("matchWinOrLose", &match.matchWinOrLose);
  text_("playWithBotorPlayer", &match.playWithBotorPlayer);
  text_("time", &match.time);
  return match;
}

std::string ValueText(const nlohmann::json& value) {
  if (value.is_string())
    return value.get<std::string>();
  if (value.is_null())
    return "";
  return value.dump();
}

std::optional<std::int32_t> ReadInt32(const nlohmann::json& value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Must come before the signed branch, since is_number_integer is also true for unsigned values:
  // 18446744073709551615 read as int64 would become -1 and pass the range check.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(kMax))
      return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < kMin || v > kMax)
      return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // 3.0 gives 3 and 2.5 gives none; the range is checked first because casting an out-of-range
    // double is undefined.
    if (!std::isfinite(v) || std::floor(v) != v || v < kMin || v > kMax)
      return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (!value.is_string())
    return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
    ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
    --end;
  // from_chars takes a minus but no plus, so the plus is skipped here; "+-5" is refused, as it
  // would otherwise read as -5.
  if (begin < end && text[begin] == '+') {
    ++begin;
    if (begin < end && text[begin] == '-')
      return std::nullopt;
  }
  if (begin == end)
    return std::nullopt;
  std::int32_t out = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, out);
  // Overflow sets ec, while trailing characters leave ptr short of the end, as in "12x".
  if (ec != std::errc() || ptr != text.data() + end)
    return std::nullopt;
  return out;
}

}  // namespace quarzel
