/*
 * Checks conversions between values and text: integers read out of JSON, users and matches written
 * as JSON, keys made from times, and result enums turned into names and back. Expected JSON is
 * compared as exact text, so renaming or moving a key fails a test. Input that can't be converted
 * must give an empty result, not a default value. The tests share no state, so their order doesn't
 * matter.
 */
#include "backend/cloud/cloud_json.h"

#include <gtest/gtest.h>

#include "backend/cloud/cloud_results.h"
#include "backend/cloud/match_entry_key.h"

namespace quarzel {
namespace {

using nlohmann::json;

TEST(ReadInt32, ConvertsNumbersAndWholeNumberTexts) {
  struct Case {
    json value;
    std::optional<std::int32_t> expected;
  };
  // Out-of-range values must be refused, not wrapped: 2147483648 cut to 32 bits would become the
  // minimum. That minimum is written -2147483647 - 1 because 2147483648 alone doesn't fit an int.
  const Case cases[] = {
      {json(42), 42},
      {json(-7), -7},
      {json(0), 0},
      {json(2147483647), 2147483647},
      {json(-2147483648LL), -2147483647 - 1},
      {json(2147483648LL), std::nullopt},
      {json(9007199254740993ULL), std::nullopt},
      {json(5.0), 5},
      {json(5.5), std::nullopt},
      {json("42"), 42},
      {json("-12"), -12},
      {json("+12"), 12},
      {json(" 8 "), 8},
      {json("2147483648"), std::nullopt},
      {json("4.0"), std::nullopt},
      {json("12abc"), std::nullopt},
      {json("+-3"), std::nullopt},
      {json(""), std::nullopt},
      {json("abc"), std::nullopt},
      {json(true), std::nullopt},
      {json::object({{"a", 1}}), std::nullopt},
      {json(nullptr), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadInt32(c.value), c.expected) << c.value.dump();
  }
}

TEST(UserJson, SixKeysInDeclarationOrderWithoutPassword) {
  User user{"ann", 3, 2, "ann@example.com", "secret-password", 40, 150};
  // Comparing the whole text pins the key order too; a plain nlohmann::json object would sort its
  // keys.
  EXPECT_EQ(UserToJson(user),
            R"({"username":"ann","totalGamesPlayed":3,"wins":2,"email":"ann@example.com",)"
            R"("TotalEarnedCoins":40,"coins":150})");
  EXPECT_EQ(UserToJson(user).find("secret-password"), std::string::npos);
  EXPECT_EQ(UserToJson(user).find("password"), std::string::npos);
}

TEST(MatchDataJson, FieldsInOrderAndUnsetTextsEmpty) {
  MatchData running{500, 400, "", "Bot", 100, "12/22/2026 9:30:00 PM"};
  EXPECT_EQ(
      MatchDataToJson(running),
      R"({"coinsBefore":500,"coinsAfter":400,"matchWinOrLose":"","playWithBotorPlayer":"Bot",)"
      R"("entryFee":100,"time":"12/22/2026 9:30:00 PM"})");
  EXPECT_EQ(MatchDataToJson(MatchData{}).find(R"("matchWinOrLose":"")") != std::string::npos, true);
  EXPECT_EQ(MatchDataFromJson(MatchDataToJson(running)), running);
  EXPECT_FALSE(MatchDataFromJson("not json"));
  // Well-formed JSON with a word in a number field is refused like broken JSON.
  EXPECT_FALSE(MatchDataFromJson(R"({"coinsBefore":"many"})"));
}

TEST(MatchEntryKey, CountsDownFromTheLastTick) {
  using namespace std::chrono;
  const system_clock::time_point epoch{};
  EXPECT_EQ(UtcTicks(epoch), kTicksAtUnixEpoch);
  EXPECT_EQ(MatchEntryKey(epoch), "2534023007999999999");
  // 2026-12-22 00:00:00 UTC.
  const system_clock::time_point day = epoch + seconds(1798243200);
  const std::string key = MatchEntryKey(day);
  EXPECT_EQ(key.size(), 19U);
  EXPECT_NE(key.front(), '0');
  const std::string later = MatchEntryKey(day + seconds(1));
  EXPECT_EQ(std::stoll(key) - std::stoll(later), 10'000'000);
  // Comparing as text matches comparing as numbers only while keys have equal length, hence the
  // 19-digit check.
  EXPECT_LT(later, key);                                 // text order: newest first
  EXPECT_EQ(MatchEntryKey(day + nanoseconds(99)), key);  // same tick, same key
  // A tick is 100 ns: 99 ns more rounds down to the same key, 100 ns more lowers it by one.
  EXPECT_EQ(std::stoll(key) - std::stoll(MatchEntryKey(day + nanoseconds(100))), 1);
}

TEST(ResultNames, RoundTrip) {
  EXPECT_EQ(ToName(LoginResult::Successfull), "Successfull");
  EXPECT_EQ(ToName(CoinResult::Error), "Error");
  EXPECT_EQ(FromName<UpdateData>("Successfull"), UpdateData::Successfull);
  EXPECT_EQ(FromName<AvatarResult>("Error"), AvatarResult::Error);
  // Names match by exact spelling, so the form with one l is refused.
  EXPECT_FALSE(FromName<AvatarResult>("Successful"));
  EXPECT_EQ(FromName<WriteUserResult>(ToName(WriteUserResult::NameTaken)),
            WriteUserResult::NameTaken);
  EXPECT_EQ(static_cast<std::int32_t>(ReadUserResult::Successfull), 1);
}

}  // namespace
}  // namespace quarzel
