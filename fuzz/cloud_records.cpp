// Other players' records as the game reads them from the cloud database: the input is the
// text a read answers with, parsed as the server client parses it, and stored as the users
// node, the game settings node and the master-mode limit of an in-memory database. The
// leaderboard, a player's record and statistics, the game settings, the avatar's stored
// size and the single-value reads then run through BackendManager on a headless engine,
// and what they report is checked against the record.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/cloud/backend_manager.h"
#include "backend/cloud/cloud_json.h"
#include "engine/game_manager.h"
#include "fuzz/fuzz_check.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/services/fake/fake_cloud_services.h"

namespace {

using nlohmann::json;
using namespace quarzel;
using quarzel::fuzz::Require;

// A whole-number counter of a record as a reader must see it: absent reads as 0.
std::optional<std::int32_t> Counter(const json& node, const char* key) {
  if (!node.contains(key))
    return 0;
  return ReadInt32(node[key]);
}

void CheckLeaderboard(const json& users, const std::vector<LeaderBoardUser>& rows) {
  std::set<std::string> seen;
  for (const auto& row : rows) {
    Require(seen.insert(row.userID).second, "a player appears once on the leaderboard");
    Require(users.contains(row.userID), "a leaderboard row is a stored player");
    const json& node = users[row.userID];
    Require(node.is_object(), "only player records make rows");
    Require(Counter(node, "totalGamesPlayed") == row.totalGamesPlayed &&
                Counter(node, "wins") == row.wins &&
                Counter(node, "TotalEarnedCoins") == row.TotalEarnedCoins,
            "a row's counters are the record's");
  }
  for (const auto& [uid, node] : users.items()) {
    const bool valid = node.is_object() && Counter(node, "totalGamesPlayed") &&
                       Counter(node, "wins") && Counter(node, "TotalEarnedCoins");
    Require(valid == (seen.count(uid) != 0), "every sound record makes a row, no damaged one");
  }
}

void CheckMatchData(const std::string& text) {
  const auto match = MatchDataFromJson(text);
  if (match)
    Require(MatchDataFromJson(MatchDataToJson(*match)) == *match, "a match record reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckMatchData(text);
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded())
    return 0;  // the server client reports a read fault and hands no value on
  (void)BackendManager::DeserializeGameSettings(value);

  Engine engine;
  Harness harness(engine);
  auto cloud = std::make_shared<FakeCloudServices>(
      [&engine](std::function<void()> f) { engine.Queue().Post(std::move(f)); });
  engine.CreateObject("GameManager").AddComponent<GameManager>();
  std::vector<std::string> logs;
  auto& backend = engine.CreateObject("BackendManager")
                      .AddComponent<BackendManager>(
                          cloud, [&logs](const std::string& line) { logs.push_back(line); });
  std::string uid = "uidA";
  if (value.is_object() && !value.empty())
    uid = value.begin().key();
  cloud->auth.SetSignedIn(uid);
  cloud->database.Put("users", value);
  cloud->database.Put("gameSettings", value);
  cloud->database.Put("MaxMastermodeLimit", value);
  harness.Step(2);
  // What the database holds after its own pruning is what every reader sees.
  const json users = cloud->database.At("users").value_or(json());

  std::optional<GetUsersResult> boardResult;
  std::vector<LeaderBoardUser> rows;
  backend.GetUsers([&](std::vector<LeaderBoardUser> r, GetUsersResult result) {
    Require(!boardResult, "the leaderboard reports once");
    boardResult = result;
    rows = std::move(r);
  });
  std::optional<ReadUserResult> userResult;
  User user;
  backend.GetUser(uid, [&](User u, ReadUserResult result) {
    // A record of one key is read again (bounded); each read reports.
    if (result == ReadUserResult::Successfull)
      user = u;
    if (!userResult || result == ReadUserResult::Successfull)
      userResult = result;
  });
  int coinReports = 0;
  const auto coins = [&](std::int32_t, CoinResult) { ++coinReports; };
  backend.GetCoins(uid, coins);
  backend.GetTotalEarnedCoins(uid, coins);
  backend.GetTotalMasterWins(uid, coins);
  backend.GetTotalMasterLose(uid, coins);
  backend.GetMaxMasterLimit(coins);
  backend.GetGameSettings();
  // The picture's stored size is read from the record; the file store holds no picture.
  int avatarReports = 0;
  backend.GetAvatarPicture(uid, [&](const PicturePtr& picture, AvatarResult result) {
    ++avatarReports;
    Require(picture == nullptr && result == AvatarResult::Error, "no stored picture, no avatar");
  });
  // Long enough for every bounded repeat and error pause, on game time.
  harness.Run(30);

  Require(boardResult.has_value(), "the leaderboard always reports");
  Require(userResult.has_value(), "a player read always reports");
  Require(coinReports == 5, "every single-value read reports once");
  Require(avatarReports == 1, "an avatar read reports once");
  Require((*boardResult == GetUsersResult::Successfull) == users.is_object(),
          "the leaderboard loads exactly when there is a users node");
  if (*boardResult == GetUsersResult::Successfull)
    CheckLeaderboard(users, rows);
  if (*userResult == ReadUserResult::Successfull) {
    Require(users.contains(uid) && users[uid].is_object(), "a read player exists");
    const json& node = users[uid];
    Require(user.password.empty(), "a read record carries no password");
    Require(Counter(node, "coins") == user.coins && Counter(node, "wins") == user.wins,
            "a player's counters are the record's");
    Require(!node.contains("username") || user.username == ValueText(node["username"]),
            "a player's name is the record's");
  }
  return 0;
}
