/*
 * Drives the backend manager's accounts, player reads, counters, avatars, push and start-up
 * against the in-memory cloud, checking the answer a callback gets together with the requests sent
 * and the nodes stored. A fixture test arranges data or failures in the fake, calls an operation,
 * then steps frames until the callback has run, because answers are not given inside the call.
 * After an error the manager holds back later answers for a while, so loops over failing cases
 * first run the harness long enough for that pause to pass.
 */
#include <gtest/gtest.h>

#include <thread>

#include "backend/cloud/avatar_codec.h"
#include "backend/cloud/cloud_json.h"
#include "backend/cloud/match_entry_key.h"
#include "backend/cloud/push_notification.h"
#include "platform/engine/single_instance.h"
#include "tests/backend_cloud/backend_fixture.h"

namespace quarzel::testing {
namespace {

using nlohmann::json;

class BackendManagerTest : public BackendFixture {};

// Stands in for the wallet and counts the calls the manager makes into it, so a test can tell how
// often a login switched the refresh on.
class RecordingWallet : public BackendWalletHooks {
 public:
  void EnableFocusRefresh() override { ++focusRefreshOn; }
  void RefreshCloudValues() override { ++refreshes; }
  int focusRefreshOn = 0;
  int refreshes = 0;
};

// ---- accounts and the player record ----

TEST_F(BackendManagerTest, LoginReportsEachOutcomeAndSwitchesOnTheWalletRefresh) {
  auto wallet = std::make_shared<RecordingWallet>();
  backend->SetWallet(wallet);
  std::vector<RegisterResult> registered;
  // The account has to exist before the login cases can tell a right password from a wrong one, so
  // registration is waited for below.
  backend->RegisterUser(User{"ann", 0, 0, "ann@x.com", "pw123456", 0, 0},
                        [&](RegisterResult r, const User& u) {
                          registered.push_back(r);
                          EXPECT_EQ(u.email, "ann@x.com");
                        });
  ASSERT_TRUE(StepUntil([&] { return !registered.empty(); }));
  EXPECT_EQ(registered[0], RegisterResult::Successfull);

  struct Case {
    const char* name;
    std::string password;
    bool cancel;
    LoginResult expected;
  };
  const Case cases[] = {{"right password", "pw123456", false, LoginResult::Successfull},
                        {"wrong password", "nope", false, LoginResult::Error},
                        {"cancelled", "pw123456", true, LoginResult::Error}};
  for (const Case& c : cases) {
    harness.Run(10);  // past any error pause
    // This case uses the right password, so its Error can come only from the cancellation. The
    // cancel is armed just before the login so that no other sign-in request uses it up.
    if (c.cancel)
      cloud->auth.CancelNext();
    std::optional<LoginResult> result;
    backend->LoginUser("ann@x.com", c.password, [&](LoginResult r) { result = r; });
    EXPECT_FALSE(result) << "reported synchronously: " << c.name;
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); })) << c.name;
    EXPECT_EQ(*result, c.expected) << c.name;
  }
  // One of the three logins succeeds, so the count is 1. The registration, the wrong password and
  // the cancelled login must not add to it.
  EXPECT_EQ(wallet->focusRefreshOn, 1);
}

TEST_F(BackendManagerTest, RegisteringATakenAddressReportsErrorWithTheSameRecord) {
  std::vector<RegisterResult> results;
  const User user{"bob", 0, 0, "bob@x.com", "pw123456", 0, 0};
  for (int i = 0; i < 2; ++i) {
    backend->RegisterUser(user, [&](RegisterResult r, const User& u) {
      results.push_back(r);
      EXPECT_EQ(u, user);
    });
    // Waits for each answer before the next call: the first registration must have taken the
    // address by the time the second one asks for it.
    ASSERT_TRUE(StepUntil([&] { return results.size() == static_cast<std::size_t>(i + 1); }));
  }
  EXPECT_EQ(results, (std::vector{RegisterResult::Successfull, RegisterResult::Error}));
}

TEST_F(BackendManagerTest, WriteUserReplacesTheNodeWithSixKeysAndNoPassword) {
  // Put there to be lost: WriteUser replaces the whole node instead of merging into it, so this
  // key must be gone afterwards.
  cloud->database.Put("users/uidA/MasterWins", 4);
  std::optional<WriteUserResult> result;
  const User user{"ann", 1, 0, "ann@x.com", "pw123456", 0, 0};
  backend->WriteUser(user, [&](WriteUserResult r, const User& back) {
    result = r;
    EXPECT_EQ(back, user);
  });
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, WriteUserResult::Successfull);
  ASSERT_EQ(cloud->control.Count("db", "SetRaw", "users/uidA"), 1U);
  // The body is compared as text, which pins the order of the keys and the way numbers are written
  // as well as the values.
  EXPECT_EQ(cloud->control.Requests().back().body,
            R"({"username":"ann","totalGamesPlayed":1,"wins":0,"email":"ann@x.com",)"
            R"("TotalEarnedCoins":0,"coins":0})");
  const json node = *cloud->database.At("users/uidA");
  EXPECT_EQ(node.size(), 6U);
  EXPECT_FALSE(node.contains("MasterWins"));
  // Searches the dump of the whole database, not just the user's node, so a password stored under
  // any other path would be found too.
  EXPECT_EQ(cloud->database.Root().dump().find("pw123456"), std::string::npos);
}

// The record write replaces the whole user node, which would wipe a size written just before it.
// The test starts both operations together and expects the sizes and the name to be present at the
// end.
TEST_F(BackendManagerTest, RegistrationUploadAndRecordWriteKeepTheAvatarSize) {
  // Both orders in which the two writes can land.
  for (bool releaseUploadFirst : {true, false}) {
    // Empties the database so the second round can't pass on the sizes and name left by the first.
    cloud->database.Root() = json::object();
    // Requests are kept waiting from here on, so both operations are in flight before either one
    // lands.
    cloud->control.Hold(true);
    std::optional<AvatarResult> uploaded;
    std::optional<WriteUserResult> written;
    auto picture = std::make_shared<const Picture>(100, 100, Color{200, 10, 10, 255});
    backend->UploadAvatarPicture(
        picture, 100, 100,
        [&](AvatarResult r, const PicturePtr&, std::int32_t, std::int32_t) { uploaded = r; });
    backend->WriteUser(User{"ann", 0, 0, "ann@x.com", "", 0, 0},
                       [&](WriteUserResult r, const User&) { written = r; });
    harness.Step();
    // The upload sends its steps one after another, width, length, then picture, so only the first
    // of them is waiting beside the record.
    ASSERT_EQ(cloud->control.HeldCount(), 2U);  // avatarWidth and the record
    if (!releaseUploadFirst) {
      // Land the record first, then let the upload run.
      cloud->control.Hold(false);
    }
    cloud->control.ReleaseHeld();
    cloud->control.Hold(false);
    ASSERT_TRUE(StepUntil([&] {
      cloud->control.ReleaseHeld();
      return uploaded && written;
    }));
    EXPECT_EQ(*uploaded, AvatarResult::Successfull);
    EXPECT_EQ(*written, WriteUserResult::Successfull);
    const json node = *cloud->database.At("users/uidA");
    EXPECT_EQ(node.value("avatarWidth", 0), 100) << node.dump();
    EXPECT_EQ(node.value("avatarLength", 0), 100) << node.dump();
    EXPECT_EQ(node.value("username", ""), "ann");
  }
}

// ---- reading players ----

TEST_F(BackendManagerTest, GetUserConvertsValuesAndDefaultsEarnedCoins) {
  // Mixed forms of the same kind of value: the text "12" must read as 12 and 7.0 as 7, while the
  // absent TotalEarnedCoins must read as 0 and not fail the record.
  cloud->database.Put("users/uidB", json{{"username", "bea"},
                                         {"email", "bea@x.com"},
                                         {"totalGamesPlayed", "12"},
                                         {"wins", 5},
                                         {"coins", 7.0}});
  std::optional<std::pair<User, ReadUserResult>> result;
  backend->GetUser("uidB", [&](const User& u, ReadUserResult r) { result = {u, r}; });
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->second, ReadUserResult::Successfull);
  // The fields run name, games played, wins, email, password, earned coins, coins. The password
  // stays empty because the record doesn't hold one.
  EXPECT_EQ(result->first, (User{"bea", 12, 5, "bea@x.com", "", 0, 7}));
  EXPECT_EQ(cloud->control.Count("db", "Get", "users/uidB"), 1U);
}

// Covers a node that is absent, a read that fails and two kinds of bad content. In each of them
// the callback gets a default User and not a partly filled one.
TEST_F(BackendManagerTest, GetUserFailuresReportError) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no record", [] {}},
      {"read fails", [&] { cloud->control.FailRequests("db", "Get", "users/uidB", 1); }},
      {"counter not a number",
       [&] {
         cloud->database.Put("users/uidB", json{{"username", "b"}, {"wins", "many"}});
       }},
      {"not an object", [&] { cloud->database.Put("users/uidB", "text"); }},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty database, so a record arranged by one case can't answer the
    // next.
    cloud->database.Root() = json::object();
    c.arrange();
    harness.Run(10);
    std::vector<ReadUserResult> results;
    backend->GetUser("uidB", [&](const User& u, ReadUserResult r) {
      results.push_back(r);
      EXPECT_EQ(u, User{});
    });
    ASSERT_TRUE(StepUntil([&] { return !results.empty(); })) << c.name;
    // Goes on stepping after the first answer: a second report arriving in this time would make
    // the vector longer than the single Error expected below.
    harness.Run(2);
    EXPECT_EQ(results, std::vector{ReadUserResult::Error}) << c.name;
  }
}

TEST_F(BackendManagerTest, IdsThatAreNotASingleKeyAreRefusedWithoutARequest) {
  // The id "uidB/../x" would lead to this readable record if its path were resolved, so letting
  // that id through could show up as a success.
  cloud->database.Put("users/x", json{{"username", "x"}, {"wins", 1}});
  // An empty id, separators, dots, a line break and an overlong key. Each one goes through both a
  // record read and an avatar read.
  const std::vector<std::string> ids = {"",    "uidB/../x",          "..", "a/b", "a\nb",
                                        "a.b", std::string(769, 'k')};
  for (const std::string& uid : ids) {
    harness.Run(10);
    std::optional<ReadUserResult> read;
    backend->GetUser(uid, [&](const User&, ReadUserResult r) { read = r; });
    std::optional<AvatarResult> avatar;
    backend->GetAvatarPicture(uid, [&](const PicturePtr&, AvatarResult r) { avatar = r; });
    ASSERT_TRUE(StepUntil([&] { return read && avatar; }));
    EXPECT_EQ(*read, ReadUserResult::Error) << uid;
    EXPECT_EQ(*avatar, AvatarResult::Error) << uid;
  }
  // Reading another player's avatar normally begins with requests for the signed-in player's own
  // size. An empty list therefore also shows that the id is checked ahead of those reads.
  EXPECT_TRUE(cloud->control.Requests().empty());
}

// A node holding only an avatar size is what an upload leaves when the record has not landed yet.
// GetUser reports Error for it but keeps reading, so one call can answer its callback more than
// once.
TEST_F(BackendManagerTest, GetUserRepeatsAHalfWrittenRecordUntilItLands) {
  cloud->database.Put("users/uidB/avatarWidth", 100);
  std::vector<ReadUserResult> results;
  backend->GetUser("uidB", [&](const User&, ReadUserResult r) {
    results.push_back(r);
    // Lands the full record from inside the first report, so the next repeat finds it and ends the
    // series with a success.
    if (results.size() == 1)
      cloud->database.Put("users/uidB", json{{"username", "bea"},
                                             {"totalGamesPlayed", 0},
                                             {"wins", 0},
                                             {"email", "b@x"},
                                             {"TotalEarnedCoins", 0},
                                             {"coins", 0},
                                             {"avatarWidth", 100}});
  });
  ASSERT_TRUE(StepUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector{ReadUserResult::Error, ReadUserResult::Successfull}));
}

// The record never lands here, so the repeats have to stop by themselves.
TEST_F(BackendManagerTest, GetUserRepeatsAreBounded) {
  cloud->database.Put("users/uidB/avatarWidth", 100);
  int reports = 0;
  backend->GetUser("uidB", [&](const User&, ReadUserResult r) {
    ++reports;
    EXPECT_EQ(r, ReadUserResult::Error);
  });
  // Long enough for every repeat with its pause, plus 30 to let the last answer arrive and to
  // expose a repeat beyond the limit.
  harness.Run(BackendManager::kMaxGetUserRepeats * BackendManager::kGetUserRepeatPause + 30);
  // The first read is not a repeat, hence the one added. Each read gives one report, so the
  // request count below has the same value.
  EXPECT_EQ(reports, BackendManager::kMaxGetUserRepeats + 1);
  EXPECT_EQ(cloud->control.Count("db", "Get", "users/uidB"),
            static_cast<std::size_t>(BackendManager::kMaxGetUserRepeats + 1));
  EXPECT_TRUE(Logged("giving up"));
}

TEST_F(BackendManagerTest, GetUsersMakesOneRowPerPlayer) {
  std::optional<std::pair<std::vector<LeaderBoardUser>, GetUsersResult>> result;
  // Clears the last answer and waits out a possible error pause before asking again, so one read
  // can follow a failed one within the same test.
  const auto read = [&] {
    result.reset();
    harness.Run(10);
    backend->GetUsers([&](std::vector<LeaderBoardUser> rows, GetUsersResult r) {
      result = {std::move(rows), r};
    });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  };
  // The database is still empty: no users node is an Error with no rows, not a successful empty
  // list.
  read();
  EXPECT_EQ(result->second, GetUsersResult::Error);
  EXPECT_TRUE(result->first.empty());

  // uidA holds its wins as text, uidB has no earned coins, and uidC has wins that are not a
  // number.
  cloud->database.Put("users",
                      json{{"uidA",
                            {{"username", "ann"},
                             {"totalGamesPlayed", 10},
                             {"wins", "4"},
                             {"TotalEarnedCoins", 30}}},
                           {"uidB", {{"username", "bea"}, {"totalGamesPlayed", 2}, {"wins", 1}}},
                           {"uidC", {{"username", "cy"}, {"wins", "lots"}}}});
  read();
  EXPECT_EQ(result->second, GetUsersResult::Successfull);
  // The "4" of uidA becomes 4 and the absent earned coins of uidB become 0. uidC is left out and
  // logged without turning the whole answer into an Error.
  EXPECT_EQ(result->first, (std::vector<LeaderBoardUser>{{"uidA", "ann", 10, 4, 30, 0},
                                                         {"uidB", "bea", 2, 1, 0, 0}}));
  EXPECT_TRUE(Logged("skipping uidC"));

  cloud->control.FailRequests("db", "Get", "users", 1);
  read();
  EXPECT_EQ(result->second, GetUsersResult::Error);
}

// ---- single values ----

TEST_F(BackendManagerTest, SingleValueReadsConvertAndReportMissingValues) {
  using Read = std::function<void(BackendManager&, BackendManager::CoinCallback)>;
  // One read operation with the path it must ask for. whenMissing is the result expected if that
  // node doesn't exist, which is not the same for all of them.
  struct Op {
    const char* name;
    std::string path;
    Read read;
    CoinResult whenMissing;
  };
  // The id handed to the per-player reads has no effect: the expected path names uidA, the
  // signed-in player. The master limit sits at the top of the database and belongs to no player,
  // and it is the only one whose absence is an Error.
  const Op ops[] = {
      {"GetCoins", "users/uidA/coins",
       [](BackendManager& b, auto cb) { b.GetCoins("ignored", cb); }, CoinResult::Successfull},
      {"GetTotalEarnedCoins", "users/uidA/TotalEarnedCoins",
       [](BackendManager& b, auto cb) { b.GetTotalEarnedCoins("ignored", cb); },
       CoinResult::Successfull},
      {"GetTotalMasterWins", "users/uidA/MasterWins",
       [](BackendManager& b, auto cb) { b.GetTotalMasterWins("ignored", cb); },
       CoinResult::Successfull},
      {"GetTotalMasterLose", "users/uidA/MasterLose",
       [](BackendManager& b, auto cb) { b.GetTotalMasterLose("ignored", cb); },
       CoinResult::Successfull},
      {"GetMaxMasterLimit", "MaxMastermodeLimit",
       [](BackendManager& b, auto cb) { b.GetMaxMasterLimit(cb); }, CoinResult::Error},
  };
  struct Stored {
    const char* name;
    std::optional<json> value;
    bool fail;
    std::int32_t expectedValue;
    std::optional<CoinResult> expected;  // none: the op's missing-node answer
  };
  // 4294967296 is 2 to the power 32, beyond a 32-bit integer. Cut down to 32 bits it would become
  // 0 and pass for an ordinary value, so it has to be reported as an Error.
  const Stored stored[] = {
      {"number", json(7), false, 7, CoinResult::Successfull},
      {"text of a number", json("250"), false, 250, CoinResult::Successfull},
      {"missing", std::nullopt, false, 0, std::nullopt},
      {"not a number", json("x"), false, 0, CoinResult::Error},
      {"too large", json(4294967296LL), false, 0, CoinResult::Error},
      {"read fails", json(7), true, 0, CoinResult::Error},
  };
  // Five operations times six stored values give 30 combinations, each set up from scratch.
  for (const Op& op : ops) {
    for (const Stored& s : stored) {
      cloud->database.Root() = json::object();
      if (s.value)
        cloud->database.Put(op.path, *s.value);
      // Drops the failure set for an earlier value, so it can't reach this read.
      cloud->control.ClearFailures();
      if (s.fail)
        cloud->control.FailRequests("db", "Get", op.path);
      harness.Run(10);
      // Forgets the requests of earlier rounds, so the count at the end of the loop belongs to
      // this read alone.
      cloud->control.ClearRequests();
      std::optional<std::pair<std::int32_t, CoinResult>> result;
      op.read(*backend, [&](std::int32_t v, CoinResult r) { result = {v, r}; });
      ASSERT_TRUE(StepUntil([&] { return result.has_value(); })) << op.name << " " << s.name;
      EXPECT_EQ(result->first, s.expectedValue) << op.name << " " << s.name;
      // An expected result left empty falls back on the operation's own answer. For a missing node
      // GetCoins gives 0 with Successfull, while GetMaxMasterLimit gives 0 with Error.
      EXPECT_EQ(result->second, s.expected.value_or(op.whenMissing)) << op.name << " " << s.name;
      // Exactly one request, in the failing cases as well: a failed value is reported to the
      // caller and not read again by the manager.
      EXPECT_EQ(cloud->control.Count("db", "Get", op.path), 1U) << op.name;
    }
  }
}

// Asking for the master wins also fetches the game settings. The settings are stored on the
// manager and announced through ModeChange, apart from the callback, which only gets the number of
// wins.
TEST_F(BackendManagerTest, MasterWinsReadRefreshesTheGameSettings) {
  int modeChanges = 0;
  const Subscription counting = game->ModeChange.Subscribe([&] { ++modeChanges; });
  cloud->database.Put(
      "gameSettings",
      json{{"playMasterTimer", "20"},
           {"colorPalette",
            {{"primary", "#111111"}, {"secondary", "#222222"}, {"background", "#333"}}}});
  std::optional<CoinResult> result;
  backend->GetTotalMasterWins("", [&](std::int32_t v, CoinResult r) {
    result = r;
    EXPECT_EQ(v, 0);
  });
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  // The callback tells about the wins alone, so a few more frames are given for the settings and
  // their event.
  harness.Step(3);
  EXPECT_EQ(*result, CoinResult::Successfull);
  ASSERT_TRUE(backend->gameSettings);
  EXPECT_EQ(*backend->gameSettings, GameSettings(20, ColorPalette("#111111", "#222222", "#333")));
  EXPECT_EQ(modeChanges, 1);
  // The settings are requested ahead of the wins.
  EXPECT_EQ(cloud->control.Requests().front().path, "gameSettings");

  // No node, or a timer that is not a number: the previous settings stay, no event.
  for (const json& bad : {json(nullptr), json{{"playMasterTimer", "soon"}}}) {
    cloud->database.Put("gameSettings", bad);
    harness.Run(10);
    // No callback is passed, so there is nothing to wait for and a fixed number of frames is
    // stepped instead.
    backend->GetGameSettings();
    harness.Step(5);
    // Still the 20 from the first read: a bad node must neither clear the stored settings nor
    // reset the timer to 0.
    EXPECT_EQ(backend->gameSettings->playMasterTimer, 20);
    EXPECT_EQ(modeChanges, 1);
  }
}

TEST(DeserializeGameSettings, MissingValuesReadAsDefaults) {
  const auto settings = BackendManager::DeserializeGameSettings(
      json{{"colorPalette", {{"primary", "#1"}, {"background", "#3"}}}});
  ASSERT_TRUE(settings);
  // The absent timer reads as 0 and the absent secondary colour as an empty text, while the
  // colours that are present keep their places.
  EXPECT_EQ(*settings, GameSettings(0, ColorPalette("#1", "", "#3")));
  EXPECT_EQ(BackendManager::DeserializeGameSettings(json{{"playMasterTimer", 15}})->playMasterTimer,
            15);
  // A value that is there but is no whole number is treated differently from an absent one: the
  // result is empty instead of a timer of 0 or 1.
  EXPECT_FALSE(BackendManager::DeserializeGameSettings(json{{"playMasterTimer", 1.5}}));
}

// ---- writes ----

TEST_F(BackendManagerTest, CounterWritesStoreAbsoluteNumbers) {
  using Write = std::function<void(BackendManager&, std::int32_t, BackendManager::UpdateCallback)>;
  // Pairs a write operation with the key it must touch under the signed-in player's node.
  struct Op {
    const char* key;
    Write write;
  };
  const Op ops[] = {
      {"coins",
       [](BackendManager& b, std::int32_t v, auto cb) { b.UpdateTotalCoinsCouroutine(v, cb); }},
      {"TotalEarnedCoins",
       [](BackendManager& b, std::int32_t v, auto cb) { b.UpdateTotalEarnedCoins(v, cb); }},
      {"MasterWins",
       [](BackendManager& b, std::int32_t v, auto cb) { b.UpdateTotalMasterWins(v, cb); }},
      {"MasterLose",
       [](BackendManager& b, std::int32_t v, auto cb) { b.UpdateTotalMasterLose(v, cb); }},
      {"totalGamesPlayed",
       [](BackendManager& b, std::int32_t v, auto cb) { b.UpdateTotalGamesPlayed(v, cb); }},
      {"wins", [](BackendManager& b, std::int32_t v, auto cb) { b.UpdateWins(v, cb); }},
  };
  // Each operation runs twice, first storing 41, then failing to store 42, to show the result of
  // both outcomes.
  for (const Op& op : ops) {
    const std::string path = std::string("users/uidA/") + op.key;
    std::optional<UpdateData> result;
    op.write(*backend, 41, [&](UpdateData r) { result = r; });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); })) << op.key;
    EXPECT_EQ(*result, UpdateData::Successfull) << op.key;
    EXPECT_EQ(cloud->database.At(path), json(41)) << op.key;
    // The JSON library compares 41 and 41.0 as equal, so the check above would accept a
    // floating-point value. This one demands an integer.
    EXPECT_TRUE(cloud->database.At(path)->is_number_integer());

    cloud->control.FailRequests("db", "Set", path, 1);
    result.reset();
    op.write(*backend, 42, [&](UpdateData r) { result = r; });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); })) << op.key;
    EXPECT_EQ(*result, UpdateData::Error) << op.key;
    // The failed write must leave the 41 in place and not the 42.
    EXPECT_EQ(cloud->database.At(path), json(41)) << op.key;
  }
}

// These writes go under the signed-in player's node, so without a player there is no path to send
// them to. The callers still get their Error, on a later frame.
TEST_F(BackendManagerTest, WritesWithNobodySignedInReportErrorAndSendNothing) {
  cloud->auth.SignOut();
  std::vector<UpdateData> results;
  backend->UpdateWins(3, [&](UpdateData r) { results.push_back(r); });
  backend->UpdateMatches(MatchDataToJson(MatchData{}), [&](UpdateData r) { results.push_back(r); });
  std::optional<WriteUserResult> written;
  backend->WriteUser(User{}, [&](WriteUserResult r, const User&) { written = r; });
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(StepUntil([&] { return results.size() == 2 && written; }));
  EXPECT_EQ(results, (std::vector{UpdateData::Error, UpdateData::Error}));
  EXPECT_EQ(*written, WriteUserResult::Error);
  EXPECT_TRUE(cloud->control.Requests().empty());
}

// The key of a match is derived from the time and gets smaller as time passes. Two matches
// recorded at the same instant share a key, and the later write replaces the earlier one.
TEST_F(BackendManagerTest, MatchRecordsAreStringsUnderCountdownKeys) {
  using namespace std::chrono;
  system_clock::time_point clock = system_clock::time_point{} + seconds(1798243200);
  // The lambda reads the local variable by reference, so moving clock on below also moves the
  // manager's time.
  backend->SetClock([&] { return clock; });
  const MatchData first{500, 400, "Lose", "Bot", 100, "t1"};
  const MatchData second{400, 700, "Win", "Bot", 100, "t2"};
  const MatchData sameTick{400, 1000, "Win", "PLAYER2", 300, "t3"};
  int done = 0;
  const auto record = [&](const MatchData& m) {
    backend->UpdateMatches(MatchDataToJson(m), [&](UpdateData r) {
      EXPECT_EQ(r, UpdateData::Successfull);
      ++done;
    });
  };
  // None of the three writes is waited for before the clock moves. The first match can keep its
  // older key only if the key is worked out during the call and not when the write lands.
  record(first);
  clock += seconds(1);
  record(second);
  record(sameTick);
  ASSERT_TRUE(StepUntil([&] { return done == 3; }));
  const json matches = *cloud->database.At("users/uidA/Matches");
  // Three records but two instants: second and sameTick fall on one key.
  ASSERT_EQ(matches.size(), 2U);
  const std::string older = MatchEntryKey(clock - seconds(1));
  const std::string newer = MatchEntryKey(clock);
  // One second apart means 10,000,000 lower, so the key counts in steps of 100 nanoseconds and the
  // newer match has the smaller number.
  EXPECT_EQ(std::stoll(older) - std::stoll(newer), 10'000'000);
  // Each entry is a string that holds JSON text, not a nested object, so it has to be parsed once
  // more to be compared.
  ASSERT_TRUE(matches[older].is_string());
  EXPECT_EQ(MatchDataFromJson(matches[older].get<std::string>()), first);
  EXPECT_EQ(MatchDataFromJson(matches[newer].get<std::string>()), sameTick);  // last write stays

  std::optional<UpdateData> bad;
  // Text that doesn't parse as JSON is answered with Error and adds no entry, as the unchanged
  // size of 2 shows.
  backend->UpdateMatches("{not json", [&](UpdateData r) { bad = r; });
  ASSERT_TRUE(StepUntil([&] { return bad.has_value(); }));
  EXPECT_EQ(*bad, UpdateData::Error);
  EXPECT_EQ(cloud->database.At("users/uidA/Matches")->size(), 2U);
}

// ---- avatars ----

TEST_F(BackendManagerTest, UploadWritesTheSizeThenTheJpeg) {
  auto picture = std::make_shared<const Picture>(64, 48, Color{10, 200, 10, 255});
  std::optional<AvatarResult> result;
  backend->UploadAvatarPicture(
      picture, 64, 48, [&](AvatarResult r, const PicturePtr& p, std::int32_t w, std::int32_t l) {
        result = r;
        // Pointers are compared here: the callback gets back the very picture that was handed in,
        // not a copy.
        EXPECT_EQ(p, picture);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(l, 48);
      });
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, AvatarResult::Successfull);
  const auto& requests = cloud->control.Requests();
  // Two database writes and one file upload, in the order checked below.
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[0].path, "users/uidA/avatarWidth");
  EXPECT_EQ(requests[1].path, "users/uidA/avatarLength");
  EXPECT_EQ(requests[2].path, "avatarPicture/uidA");
  const auto& stored = cloud->files.objects.at("avatarPicture/uidA");
  EXPECT_EQ(stored.contentType, "image/jpeg");
  // The stored bytes are decoded and not compared, because JPEG is lossy and its exact bytes are
  // not part of what is promised.
  const auto decoded = DecodeAvatarPicture(stored.bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Width(), 64);
  EXPECT_EQ(*cloud->database.At("users/uidA/avatarLength"), json(48));
}

TEST_F(BackendManagerTest, UploadReportsAFailedStep) {
  // The db round fails while the size is being written. In the files round the size lands and the
  // picture itself fails. Both must end in the same Error.
  for (const char* service : {"db", "files"}) {
    cloud->control.ClearFailures();
    cloud->control.FailRequests(service, "", "", 1);
    harness.Run(10);
    std::optional<AvatarResult> result;
    backend->UploadAvatarPicture(
        std::make_shared<const Picture>(8, 8, Color{}), 8, 8,
        [&](AvatarResult r, const PicturePtr&, std::int32_t, std::int32_t) { result = r; });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, AvatarResult::Error) << service;
  }
  std::optional<AvatarResult> empty;
  // A null picture gets its Error through the callback as well, so a caller needs no separate
  // check to receive an answer.
  backend->UploadAvatarPicture(
      nullptr, 8, 8,
      [&](AvatarResult r, const PicturePtr&, std::int32_t, std::int32_t) { empty = r; });
  ASSERT_TRUE(StepUntil([&] { return empty.has_value(); }));
  EXPECT_EQ(*empty, AvatarResult::Error);
}

TEST_F(BackendManagerTest, GetAvatarOfAnotherPlayerRefreshesTheWalletFirst) {
  auto wallet = std::make_shared<RecordingWallet>();
  backend->SetWallet(wallet);
  // The signed-in player's size differs from uidB's 30 x 20 picture, so the result shows which of
  // the two was used.
  cloud->database.Put("users/uidA", json{{"avatarWidth", 100}, {"avatarLength", 100}});
  cloud->files.objects["avatarPicture/uidB"] = {*EncodeAvatarJpeg(Picture(30, 20)), "image/jpeg"};
  // Starts at a value the refresh would not record here, so a refresh that never happens can't
  // look like one made with 0 requests sent.
  std::size_t requestsAtRefresh = 99;
  struct Hook : BackendWalletHooks {
    std::function<void()> onRefresh;
    void EnableFocusRefresh() override {}
    void RefreshCloudValues() override { onRefresh(); }
  };
  auto hook = std::make_shared<Hook>();
  // Notes how many requests had gone out at the moment of the refresh. The 0 expected later means
  // the refresh came before the first of them.
  hook->onRefresh = [&] { requestsAtRefresh = cloud->control.Requests().size(); };
  backend->SetWallet(hook);
  PicturePtr picture;
  std::optional<AvatarResult> result;
  backend->GetAvatarPicture("uidB", [&](PicturePtr p, AvatarResult r) {
    picture = std::move(p);
    result = r;
  });
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, AvatarResult::Successfull);
  EXPECT_EQ(requestsAtRefresh, 0U);
  const auto& requests = cloud->control.Requests();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[0].path, "users/uidA/avatarWidth");  // the signed-in player's own size
  EXPECT_EQ(requests[1].path, "users/uidA/avatarLength");
  EXPECT_EQ(requests[2].path, "avatarPicture/uidB");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 30);  // the decoded size wins
  EXPECT_EQ(picture->Height(), 20);
}

TEST_F(BackendManagerTest, GetAvatarFailuresReportError) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no picture stored", [] {}},
      {"not a picture",
       [&] {
         // The content type claims a JPEG but the bytes are not one: the answer has to follow from
         // decoding, not from the label.
         cloud->files.objects["avatarPicture/uidB"] = {"garbage", "image/jpeg"};
       }},
      {"over the download limit",
       [&] {
         // One byte over the limit, the smallest size that must be refused.
         cloud->files.objects["avatarPicture/uidB"] = {
             std::string(BackendManager::maxDownloadSize + 1, 'x'), "image/jpeg"};
       }},
  };
  for (const Case& c : cases) {
    cloud->files.objects.clear();
    c.arrange();
    harness.Run(10);
    std::optional<AvatarResult> result;
    backend->GetAvatarPicture("uidB", [&](const PicturePtr& p, AvatarResult r) {
      result = r;
      // A failure hands over no picture, so a caller must test the result or the pointer before
      // using it.
      EXPECT_FALSE(p);
    });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); })) << c.name;
    EXPECT_EQ(*result, AvatarResult::Error) << c.name;
  }
}

// ---- failure pacing ----

TEST_F(BackendManagerTest, RepeatingOnALastingErrorIsPaced) {
  // Text that is no number stays in the database, so every read fails until the value is replaced
  // below.
  cloud->database.Put("users/uidA/TotalEarnedCoins", "corrupt");
  int reads = 0;
  // The callback starts the next read itself, which keeps the loop going as long as the answer is
  // Error. It ends with the first success.
  std::function<void()> fetch = [&] {
    backend->GetTotalEarnedCoins("", [&](std::int32_t, CoinResult r) {
      ++reads;
      if (r == CoinResult::Error)
        fetch();  // what the wallet does on Error
    });
  };
  fetch();
  harness.Run(10, false);  // 600 frames
  // Without pacing this would be one read every frame or two.
  EXPECT_GE(reads, 3);
  // Between 3 and 8 reads in 600 frames means one read every 75 to 200 frames on average: slowed
  // down, but not stopped.
  EXPECT_LE(reads, 8);
  // A success clears the pause: the next call is answered within a few frames.
  cloud->database.Put("users/uidA/TotalEarnedCoins", 5);
  // Gives the read that is still waiting time to come back with the 5, which ends the loop and
  // lifts the pause.
  harness.Run(10);
  std::optional<CoinResult> next;
  backend->GetTotalEarnedCoins("", [&](std::int32_t, CoinResult r) { next = r; });
  harness.Step(3);
  EXPECT_EQ(next, CoinResult::Successfull);
}

// ---- prerequisites ----

class UnavailableBackendTest : public BackendFixture {
 protected:
  // Server messaging is supplied although the check fails, so an empty list of sent messages can't
  // be explained by the service being absent.
  void SetUp() override {
    Start(true, DependencyCheck{DependencyStatus::UnavailableInvalid, "server address: bad"});
  }
};

// When the start-up check fails the manager takes no service handles, yet each operation called
// here must still answer with its own kind of Error and without touching the cloud.
TEST_F(UnavailableBackendTest, EveryOperationReportsErrorLaterAndNoHandleIsTaken) {
  EXPECT_FALSE(backend->Initialized());
  EXPECT_EQ(backend->auth, nullptr);
  EXPECT_EQ(backend->msg, nullptr);
  EXPECT_TRUE(Logged("UnavailableInvalid"));
  int errors = 0;
  // The comparison adds 1 for an Error and 0 for anything else, so one counter can serve callbacks
  // of different types.
  const auto coin = [&](std::int32_t, CoinResult r) { errors += r == CoinResult::Error; };
  const auto update = [&](UpdateData r) { errors += r == UpdateData::Error; };
  backend->LoginUser("a@x", "pw", [&](LoginResult r) { errors += r == LoginResult::Error; });
  backend->RegisterUser(
      User{}, [&](RegisterResult r, const User&) { errors += r == RegisterResult::Error; });
  backend->WriteUser(
      User{}, [&](WriteUserResult r, const User&) { errors += r == WriteUserResult::Error; });
  backend->GetUser("x",
                   [&](const User&, ReadUserResult r) { errors += r == ReadUserResult::Error; });
  backend->GetUsers([&](auto, GetUsersResult r) { errors += r == GetUsersResult::Error; });
  backend->GetCoins("", coin);
  backend->GetTotalEarnedCoins("", coin);
  backend->GetTotalMasterWins("", coin);
  backend->GetTotalMasterLose("", coin);
  backend->GetMaxMasterLimit(coin);
  backend->UpdateTotalCoinsCouroutine(1, update);
  backend->UpdateTotalEarnedCoins(1, update);
  backend->UpdateTotalMasterWins(1, update);
  backend->UpdateTotalMasterLose(1, update);
  backend->UpdateTotalGamesPlayed(1, update);
  backend->UpdateWins(1, update);
  backend->UpdateMatches("{}", update);
  backend->UploadAvatarPicture(std::make_shared<const Picture>(2, 2), 2, 2,
                               [&](AvatarResult r, const PicturePtr&, std::int32_t, std::int32_t) {
                                 errors += r == AvatarResult::Error;
                               });
  backend->GetAvatarPicture(
      "x", [&](const PicturePtr&, AvatarResult r) { errors += r == AvatarResult::Error; });
  EXPECT_EQ(errors, 0);  // never synchronously
  harness.Step(3);
  // Five account and player calls, five single values, seven writes and two avatar calls make 19.
  // A lost answer or a different result lowers the sum, and a doubled answer raises it.
  EXPECT_EQ(errors, 19);
  EXPECT_TRUE(cloud->control.Requests().empty());
  EXPECT_TRUE(cloud->serverMessaging->sent.empty());
}

// ---- start-up and push ----

TEST_F(BackendManagerTest, ASecondManagerDestroysItselfWithoutCheckingAgain) {
  EXPECT_EQ(cloud->checks, 1);
  EXPECT_TRUE(backend->Initialized());
  EXPECT_TRUE(cloud->analyticsEnabled);
  // Only one manager may live at a time. The second gets the same cloud, so a check made by it
  // would raise the count above 1.
  engine.CreateObject("Copy").AddComponent<BackendManager>(cloud);
  harness.Step(2);
  EXPECT_EQ(cloud->checks, 1);
  EXPECT_EQ(BackendManager::Instance(), backend);
  // The whole object is gone, not just the component on it, so nothing else should be placed on an
  // object that may turn out to be the copy.
  EXPECT_EQ(engine.Find("Copy"), nullptr);
}

TEST_F(BackendManagerTest, WithoutServerMessagingNothingIsSubscribedOrSent) {
  // The two push handlers are registered even without server messaging. Only subscribing and
  // sending depend on it.
  EXPECT_EQ(cloud->push.HandlerCount(), 2U);
  harness.Run(5);
  EXPECT_EQ(cloud->control.Count("push", "Subscribe"), 0U);
  EXPECT_TRUE(cloud->push.topics.empty());
}

class PushBackendTest : public BackendFixture {
 protected:
  void SetUp() override { Start(true); }
};

TEST_F(PushBackendTest, StartUpSubscribesAndSendsTheFixedNotificationOnce) {
  ASSERT_TRUE(StepUntil([&] { return backend->MessagesSent() == 1; }));
  // Runs on after the first send, so a routine that repeated itself would push the count above 1.
  harness.Run(2);
  EXPECT_EQ(backend->MessagesSent(), 1);
  EXPECT_EQ(cloud->push.topics, std::set<std::string>{"/topics/NewRoom"});
  ASSERT_EQ(cloud->serverMessaging->sent.size(), 1U);
  const TopicMessage& m = cloud->serverMessaging->sent[0];
  EXPECT_EQ(m.topic, "/topics/NewRoom");
  EXPECT_EQ(m.title, "First Notification");
  EXPECT_EQ(m.body, "You are doing greate job");
  EXPECT_EQ(m.data, (std::map<std::string, std::string>{{"score", "850"}, {"time", "2:45"}}));
  // The device received it; the handler only notes it.
  EXPECT_TRUE(Logged("push message m1 from fake-push (/topics/NewRoom)"));
  cloud->push.GiveToken("token-1");  // acknowledged, nothing kept
}

TEST_F(PushBackendTest, AFailedSubscriptionEndsTheRoutineWithoutSending) {
  // Lets the start-up round finish first. The failure set next then hits the subscription of the
  // second round, and the count to compare with is a known 1.
  ASSERT_TRUE(StepUntil([&] { return backend->MessagesSent() == 1; }));
  cloud->control.FailRequests("push", "Subscribe", "", 1);
  backend->SendNotificationFromBackend();
  harness.Run(3);
  EXPECT_TRUE(Logged("subscribing to /topics/NewRoom failed"));
  // Still the one message from start-up: the second round stopped at the failed subscription.
  EXPECT_EQ(backend->MessagesSent(), 1);
  EXPECT_EQ(cloud->serverMessaging->sent.size(), 1U);
}

}  // namespace
}  // namespace quarzel::testing

namespace quarzel::testing {
namespace {

TEST_F(BackendManagerTest, PushNotificationSubscribesOnlyWhenAsked) {
  auto& component = engine.CreateObject("Push").AddComponent<PushNotification>(&cloud->push);
  harness.Step(3);
  EXPECT_EQ(cloud->control.Count("push", "Subscribe"), 0U);  // nothing on start
  // The fixture's manager already has handlers on the same push service, so the check compares
  // with this number and not with zero.
  const std::size_t handlers = cloud->push.HandlerCount();
  component.InitializePushMessaging();
  harness.Step(3);
  EXPECT_EQ(cloud->push.HandlerCount(), handlers + 2);
  EXPECT_EQ(cloud->push.topics, std::set<std::string>{"/topics/NewRoom"});
  cloud->push.Deliver(PushMessage{"m9", "/topics/NewRoom", "t", "b", {}});
  // None of the values in the delivered message names a sender, so this name was filled in by the
  // fake on delivery.
  EXPECT_EQ(component.LastSender(), "fake-push");
}

}  // namespace
}  // namespace quarzel::testing
