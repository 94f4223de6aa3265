/*
 * Runs the game's backend component against a separate server process, once over a SQLite folder
 * and once over a PostgreSQL database, and checks both what the callbacks report and what the
 * server has stored. Each Device stands for one player's running game; results from the network
 * are posted to its engine's queue and arrive while Until steps the harness. The fixture starts
 * the server first, hands out Devices on its port, and looks at or edits the store past the game's
 * own calls with a generated admin credential. One plain test at the end needs no server: it gives
 * unusable settings and expects requests to fail through their callbacks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "backend/cloud/avatar_codec.h"
#include "backend/cloud/backend_manager.h"
#include "backend/cloud/cloud_json.h"
#include "backend/cloud/match_entry_key.h"
#include "engine/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/server_cloud_services.h"
#include "tests/server/support/child_server.h"
#include "tests/server/support/pg_cluster.h"

namespace quarzel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using server::testing::ChildServer;
using server::testing::PgCluster;

// Two hex digits go out per pass, so the result has twice `bytes` characters: RandomHex(4) gives 8
// and RandomHex(24) gives 48. Masking with 0xF keeps each number to a single digit, so no zero
// padding is needed.
std::string RandomHex(int bytes) {
  std::random_device device;
  std::ostringstream out;
  for (int i = 0; i < bytes; ++i)
    out << std::hex << ((device() >> 4) & 0xF) << (device() & 0xF);
  return out.str();
}

// One game process: an engine, GameManager, and BackendManager on the real clients.
class Device {
 public:
  // The lambda handed to the services posts their work to this engine's queue, so it runs when the
  // engine is stepped and not on the thread that produced it. It captures `this`, as the log
  // lambda does, so a Device must stay at one address. An empty credential makes an ordinary
  // player.
  Device(std::uint16_t port, const std::string& adminCredential = "") {
    CloudSettingsLoad load;
    load.settings.serverUrl = "http://127.0.0.1:" + std::to_string(port);
    load.settings.adminCredential = adminCredential;
    services = std::make_shared<ServerCloudServices>(
        std::move(load), [this](std::function<void()> f) { engine.Queue().Post(std::move(f)); });
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    backend = &engine.CreateObject("BackendManager")
                   .AddComponent<BackendManager>(
                       services, [this](const std::string& line) { logs.push_back(line); });
  }

  // Frames with real time passing, until `done` holds or 20 s have gone.
  bool Until(const std::function<bool()>& done) {
    // `done` is tested before the clock on every pass: a condition that already holds costs no
    // frame, and a result from the last frame still counts. The sleep gives the network real time
    // to answer between frames instead of spinning through them.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until)
        return false;
      harness.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Searches everything logged since the Device was built, as the lines are never cleared. A hit
  // means that the text was logged at some time, not that the latest call logged it.
  bool Logged(const std::string& part) const {
    for (const auto& line : logs) {
      if (line.find(part) != std::string::npos)
        return true;
    }
    return false;
  }

  std::string AllLogs() const {
    std::string all;
    for (const auto& line : logs)
      all += line + "\n";
    return all;
  }

  // The callbacks must arrive on the thread that steps the engine.
  template <typename F>
  auto OnMain(F f) {
    // Takes the id of the thread that calls OnMain, which in these tests is also the one that
    // steps the engine through Until. The returned lambda takes its arguments by value and moves
    // them on, and it is not mutable, so `f` must be callable as const.
    const auto main = std::this_thread::get_id();
    return [f = std::move(f), main](auto... args) {
      EXPECT_EQ(std::this_thread::get_id(), main);
      f(std::move(args)...);
    };
  }

  // Creates the account first and writes the user's record second, since the record belongs to the
  // player who is then signed in. The password goes to RegisterUser alone and is cleared from the
  // copy that is written; that copy is returned so a test can compare it with what is read back.
  // EXPECT is used because gtest's ASSERT macros need a function returning void.
  User Register(const User& user) {
    std::optional<RegisterResult> registered;
    backend->RegisterUser(user, OnMain([&](RegisterResult r, const User&) { registered = r; }));
    EXPECT_TRUE(Until([&] { return registered.has_value(); }));
    EXPECT_EQ(registered, RegisterResult::Successfull) << AllLogs();
    std::optional<WriteUserResult> written;
    User record = user;
    record.password.clear();
    backend->WriteUser(record, [&](WriteUserResult r, const User&) { written = r; });
    EXPECT_TRUE(Until([&] { return written.has_value(); }));
    EXPECT_EQ(written, WriteUserResult::Successfull) << AllLogs();
    return record;
  }

  std::string Uid() const { return backend->auth ? backend->auth->CurrentUserId() : ""; }

  // Makes an asynchronous write look synchronous: `start` gets the callback to pass on, and frames
  // are stepped until it has been called. A callback that never comes yields Error but also fails
  // the expectation, so a test that expects Error cannot pass on a timeout.
  UpdateData Update(const std::function<void(BackendManager::UpdateCallback)>& start) {
    std::optional<UpdateData> result;
    start([&](UpdateData r) { result = r; });
    EXPECT_TRUE(Until([&] { return result.has_value(); }));
    return result.value_or(UpdateData::Error);
  }

  // Works as Update does, but keeps the value and its result together so a test can compare both
  // at once, as in (250, Successfull). A timeout fails the test and gives (0, Error), which
  // differs from a counter that was successfully read as 0.
  std::pair<std::int32_t, CoinResult> Read(
      const std::function<void(BackendManager::CoinCallback)>& start) {
    std::optional<std::pair<std::int32_t, CoinResult>> result;
    start([&](std::int32_t v, CoinResult r) { result = {v, r}; });
    EXPECT_TRUE(Until([&] { return result.has_value(); }));
    return result.value_or(std::make_pair(0, CoinResult::Error));
  }

  // Must stay ahead of `harness`, which is built from it: members are initialised in the order of
  // declaration, whatever order the constructor uses.
  Engine engine;
  Harness harness{engine};
  std::shared_ptr<ServerCloudServices> services;
  GameManager* game = nullptr;
  BackendManager* backend = nullptr;
  std::vector<std::string> logs;
};

enum class Store { Sqlite, Postgres };

// Each test gets its own server process on an empty folder or a new database. That is why tests
// can reuse names such as ann and bob, and why a count of two leaderboard rows can be exact.
class CloudIntegration : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    // Generated before the server starts, because the server, the Devices made with admin rights
    // and Admin() must all hold the same value.
    adminCredential = RandomHex(24);
    std::vector<std::string> args;
    // The cluster is one shared instance, and the new database made here is what separates the
    // tests. If the cluster is not usable the test fails rather than being skipped. `dataDir`
    // stays empty in this branch, which later code reads as "there are no files to look at or
    // remove".
    if (GetParam() == Store::Postgres) {
      PgCluster& cluster = PgCluster::Instance();
      ASSERT_TRUE(cluster.Error().empty()) << "PostgreSQL variant cannot run: " << cluster.Error();
      const std::string url = cluster.CreateDatabase();
      ASSERT_FALSE(url.empty()) << cluster.Error();
      args = {"--database", url};
    } else {
      dataDir = fs::temp_directory_path() /
                ("quarzel-cloud-it-" + std::to_string(getpid()) + "-" + RandomHex(4));
      fs::create_directories(dataDir);
      args = {"--data", dataDir.string()};
    }
    server = std::make_unique<ChildServer>(args, adminCredential);
    ASSERT_TRUE(server->Started()) << "quarzel-server did not start";
    net = std::make_unique<NetContext>();
  }

  // The order matters: the client side goes first, then the server, and the folder last, once no
  // server process is using its files. This also runs after a SetUp that failed early, when the
  // pointers may still be null, and the error_code overload keeps a failed removal from throwing.
  void TearDown() override {
    net.reset();
    server.reset();
    if (!dataDir.empty()) {
      std::error_code ec;
      fs::remove_all(dataDir, ec);
    }
  }

  // Returns after start-up is over, so that a test can call the backend straight away. The Device
  // lives on the heap because its lambdas hold its address.
  std::unique_ptr<Device> NewDevice(bool withAdmin = false) {
    auto device = std::make_unique<Device>(server->Port(), withAdmin ? adminCredential : "");
    EXPECT_TRUE(device->Until([&] { return device->backend->Initialized(); })) << device->AllLogs();
    return device;
  }

  // A request with the admin credential, outside the game: how an operator sees the store.
  HttpResponse Admin(const std::string& method, const std::string& target,
                     const std::string& body = "") {
    // The request has its own queue, drained here on the calling thread, so no Device gets a frame
    // while it is waiting. A response that is not Ok fails the test, so use this just for requests
    // that are meant to succeed; refusals are tested through a Device.
    MainThreadQueue queue;
    HttpClient client(*net,
                      *ParseServiceUrl("http://127.0.0.1:" + std::to_string(server->Port())).url,
                      [&](std::function<void()> f) { queue.Post(std::move(f)); });
    HttpRequest request;
    request.method = method;
    request.target = target;
    request.body = body;
    request.contentType = "application/json";
    request.headers.emplace_back("Authorization", "Bearer " + adminCredential);
    std::optional<HttpResponse> response;
    client.Send(request, [&](HttpResponse r) { response = std::move(r); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!response && std::chrono::steady_clock::now() < until) {
      queue.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(response && response->Ok()) << (response ? response->error + response->body : "");
    return response.value_or(HttpResponse{});
  }

  // Parsing with exceptions off turns a malformed body into a discarded value, which is neither an
  // object nor null. A broken reply therefore can't be mistaken for an absent node, which the
  // tests recognise by null. An empty path reads the whole tree.
  json AdminRead(const std::string& path) {
    return json::parse(Admin("GET", "/db/" + path).body, nullptr, false);
  }

  std::string adminCredential;
  fs::path dataDir;
  std::unique_ptr<ChildServer> server;
  std::unique_ptr<NetContext> net;
};

TEST_P(CloudIntegration, RegisterWriteAndReadBackTheSixKeys) {
  auto device = NewDevice();
  const std::string password = "correct horse " + RandomHex(4);
  const User record = device->Register(User{"ann", 0, 0, "Ann@Example.com", password, 0, 0});
  const std::string uid = device->Uid();
  ASSERT_FALSE(uid.empty());

  const json node = AdminRead("users/" + uid);
  ASSERT_TRUE(node.is_object()) << node.dump();
  // The JSON object iterates in byte order, so the capital T of TotalEarnedCoins puts it before
  // coins. Comparing the whole list also catches an extra key, such as a stored password.
  std::vector<std::string> keys;
  for (const auto& [key, value] : node.items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"TotalEarnedCoins", "coins", "email",
                                            "totalGamesPlayed", "username", "wins"}));
  EXPECT_TRUE(node["coins"].is_number_integer());
  // The random part of the password makes a chance match elsewhere in the data practically
  // impossible, so a hit would mean that it was really stored.
  EXPECT_EQ(AdminRead("").dump().find(password), std::string::npos);
  if (!dataDir.empty()) {
    // Not in the database file or its journal either.
    for (const auto& entry : fs::directory_iterator(dataDir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      // The parentheses around the first iterator are needed: without them this line would declare
      // a function instead of reading the file.
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
    }
  }

  std::optional<std::pair<User, ReadUserResult>> read;
  device->backend->GetUser(uid, device->OnMain([&](const User& u, ReadUserResult r) {
    read = {u, r};
  }));
  ASSERT_TRUE(device->Until([&] { return read.has_value(); }));
  EXPECT_EQ(read->second, ReadUserResult::Successfull);
  EXPECT_EQ(read->first, record);

  // Sign in again on a fresh device: the account, e-mail case aside.
  auto other = NewDevice();
  for (const auto& [pw, expected] :
       {std::pair{password, LoginResult::Successfull},
        std::pair{std::string("wrong-password"), LoginResult::Error}}) {
    std::optional<LoginResult> login;
    other->backend->LoginUser("ann@example.com", pw, [&](LoginResult r) { login = r; });
    ASSERT_TRUE(other->Until([&] { return login.has_value(); }));
    EXPECT_EQ(*login, expected);
  }
  // The wrong password was tried last, so this also shows that a failed login leaves the earlier
  // sign-in in place.
  EXPECT_EQ(other->Uid(), uid);
}

TEST_P(CloudIntegration, CountersGameSettingsAndMatchRecords) {
  auto device = NewDevice();
  device->Register(User{"bea", 0, 0, "bea@example.com", "password-" + RandomHex(4), 0, 0});
  const std::string uid = device->Uid();
  BackendManager& b = *device->backend;

  // Values a match and the wallet write, then read back by each reader.
  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateTotalGamesPlayed(3, cb); }),
            UpdateData::Successfull);
  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateWins(2, cb); }), UpdateData::Successfull);
  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateTotalCoinsCouroutine(250, cb); }),
            UpdateData::Successfull);
  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateTotalEarnedCoins(40, cb); }),
            UpdateData::Successfull);
  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateTotalMasterLose(1, cb); }),
            UpdateData::Successfull);

  int modeChanges = 0;
  // Subscribed before the settings are waited for, so that the one change they are expected to
  // raise is counted.
  const Subscription counting = device->game->ModeChange.Subscribe([&] { ++modeChanges; });
  EXPECT_EQ(device->Read([&](auto cb) { b.GetTotalMasterWins(uid, cb); }),
            std::make_pair(0, CoinResult::Successfull));  // never won: 0
  ASSERT_TRUE(device->Until([&] { return b.gameSettings.has_value(); }));
  EXPECT_EQ(*b.gameSettings, GameSettings(15, ColorPalette("#1E6B52", "#F2C14E", "#0F2A22")));
  EXPECT_EQ(modeChanges, 1);

  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateTotalMasterWins(4, cb); }),
            UpdateData::Successfull);
  EXPECT_EQ(device->Read([&](auto cb) { b.GetTotalMasterWins(uid, cb); }),
            std::make_pair(4, CoinResult::Successfull));
  EXPECT_EQ(device->Read([&](auto cb) { b.GetTotalMasterLose(uid, cb); }),
            std::make_pair(1, CoinResult::Successfull));
  EXPECT_EQ(device->Read([&](auto cb) { b.GetCoins(uid, cb); }),
            std::make_pair(250, CoinResult::Successfull));
  EXPECT_EQ(device->Read([&](auto cb) { b.GetTotalEarnedCoins(uid, cb); }),
            std::make_pair(40, CoinResult::Successfull));
  EXPECT_EQ(device->Read([&](auto cb) { b.GetMaxMasterLimit(cb); }),
            std::make_pair(1000, CoinResult::Successfull));

  // An administrator's text value reads as a number; a value that is no number is an Error.
  Admin("PUT", "/db/MaxMastermodeLimit", "\"750\"");
  EXPECT_EQ(device->Read([&](auto cb) { b.GetMaxMasterLimit(cb); }),
            std::make_pair(750, CoinResult::Successfull));
  Admin("PUT", "/db/gameSettings/playMasterTimer", "\"30\"");
  // This call takes no callback, so the test watches the field itself. It already holds the first
  // settings with a timer of 15, which is why the wait is for the value 30 and not for the field
  // to be filled.
  b.GetGameSettings();
  ASSERT_TRUE(device->Until([&] { return b.gameSettings->playMasterTimer == 30; }));
  Admin("DELETE", "/db/MaxMastermodeLimit");
  // Unlike a player's missing win counter, which reads as a successful 0, a missing limit is an
  // Error. Just the result is compared, leaving the accompanying number open.
  EXPECT_EQ(device->Read([&](auto cb) { b.GetMaxMasterLimit(cb); }).second, CoinResult::Error);

  // Two stake matches one second apart.
  using namespace std::chrono;
  system_clock::time_point clock = system_clock::now();
  // The backend reads `clock` through a reference, so moving the variable on below moves the
  // backend's time without any waiting. It has to outlive the calls that use it.
  b.SetClock([&] { return clock; });
  const MatchData lost{250, 150, "Lose", "Bot", 100, "22/12/2026 22:00:00"};
  const MatchData won{150, 450, "Win", "PLAYER2", 150, "22/12/2026 22:00:01"};
  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateMatches(MatchDataToJson(lost), cb); }),
            UpdateData::Successfull);
  clock += seconds(1);
  EXPECT_EQ(device->Update([&](auto cb) { b.UpdateMatches(MatchDataToJson(won), cb); }),
            UpdateData::Successfull);
  const json matches = AdminRead("users/" + uid + "/Matches");
  ASSERT_EQ(matches.size(), 2U) << matches.dump();
  const std::string first = MatchEntryKey(clock - seconds(1));
  const std::string second = MatchEntryKey(clock);
  ASSERT_TRUE(matches.contains(first) && matches.contains(second)) << matches.dump();
  // One second makes 10,000,000 steps, so a step is 100 nanoseconds. The earlier match has the
  // larger key: keys fall as time goes on, and in ascending numerical order the newest match comes
  // first.
  EXPECT_EQ(std::stoll(first) - std::stoll(second), 10'000'000);
  // The entry is JSON text kept as a string, not a nested object, so it has to be parsed a second
  // time to get the match back.
  ASSERT_TRUE(matches[first].is_string());
  EXPECT_EQ(MatchDataFromJson(matches[first].get<std::string>()), lost);
  EXPECT_EQ(MatchDataFromJson(matches[second].get<std::string>()), won);

  const json node = AdminRead("users/" + uid);
  EXPECT_EQ(node["MasterWins"], 4);
  EXPECT_EQ(node["coins"], 250);
}

TEST_P(CloudIntegration, UserListAndAvatars) {
  auto annDevice = NewDevice();
  annDevice->Register(User{"ann", 0, 0, "ann@example.com", "password-" + RandomHex(4), 0, 0});
  const std::string ann = annDevice->Uid();
  EXPECT_EQ(annDevice->Update([&](auto cb) { annDevice->backend->UpdateTotalEarnedCoins(90, cb); }),
            UpdateData::Successfull);

  // Ann's picture: a gradient of her own size.
  Picture picture(120, 80);
  // The factors keep the channels within a byte: 119 * 2 = 238 for red and 79 * 3 = 237 for green,
  // so nothing wraps and the gradient stays smooth.
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 120; ++x)
      picture.SetPixel(
          x, y, Color{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 3), 90, 255});
  }
  std::optional<AvatarResult> uploaded;
  annDevice->backend->UploadAvatarPicture(
      std::make_shared<const Picture>(picture), 120, 80,
      [&](AvatarResult r, const PicturePtr&, std::int32_t, std::int32_t) { uploaded = r; });
  ASSERT_TRUE(annDevice->Until([&] { return uploaded.has_value(); }));
  EXPECT_EQ(*uploaded, AvatarResult::Successfull) << annDevice->AllLogs();
  const json annNode = AdminRead("users/" + ann);
  EXPECT_EQ(annNode["avatarWidth"], 120);
  EXPECT_EQ(annNode["avatarLength"], 80);

  // Bob registers with the default 100 x 100 avatar, upload and record started together.
  auto bobDevice = NewDevice();
  std::optional<RegisterResult> registered;
  bobDevice->backend->RegisterUser(
      User{"bob", 0, 0, "bob@example.com", "password-" + RandomHex(4), 0, 0},
      [&](RegisterResult r, const User&) { registered = r; });
  ASSERT_TRUE(bobDevice->Until([&] { return registered.has_value(); }));
  std::optional<AvatarResult> bobUploaded;
  std::optional<WriteUserResult> bobWritten;
  bobDevice->backend->UploadAvatarPicture(
      std::make_shared<const Picture>(100, 100, Color{40, 90, 200, 255}), 100, 100,
      [&](AvatarResult r, const PicturePtr&, std::int32_t, std::int32_t) { bobUploaded = r; });
  bobDevice->backend->WriteUser(User{"bob", 0, 0, "bob@example.com", "", 0, 0},
                                [&](WriteUserResult r, const User&) { bobWritten = r; });
  // Waits for both, since neither is ordered before the other. The eight keys expected below are
  // the six of a plain record plus the two avatar sizes, which shows that neither write wiped out
  // what the other stored.
  ASSERT_TRUE(bobDevice->Until([&] { return bobUploaded && bobWritten; }));
  EXPECT_EQ(*bobUploaded, AvatarResult::Successfull);
  EXPECT_EQ(*bobWritten, WriteUserResult::Successfull);
  const std::string bob = bobDevice->Uid();
  const json bobNode = AdminRead("users/" + bob);
  EXPECT_EQ(bobNode.size(), 8U) << bobNode.dump();
  EXPECT_EQ(bobNode["avatarWidth"], 100);
  EXPECT_EQ(bobNode["avatarLength"], 100);

  // The leaderboard rows as Bob sees them.
  std::optional<std::pair<std::vector<LeaderBoardUser>, GetUsersResult>> list;
  bobDevice->backend->GetUsers([&](const std::vector<LeaderBoardUser>& rows, GetUsersResult r) {
    list = {rows, r};
  });
  ASSERT_TRUE(bobDevice->Until([&] { return list.has_value(); }));
  EXPECT_EQ(list->second, GetUsersResult::Successfull);
  ASSERT_EQ(list->first.size(), 2U);
  for (const LeaderBoardUser& row : list->first) {
    // Rows are matched by id because their order is not part of what is tested. The 90 is what Ann
    // earned above.
    if (row.userID == ann)
      EXPECT_EQ(row, (LeaderBoardUser{ann, "ann", 0, 0, 90, 0}));
    else
      EXPECT_EQ(row, (LeaderBoardUser{bob, "bob", 0, 0, 0, 0}));
  }

  // Ann's record as Bob reads it: whole, but for her address, which the server keeps to
  // her; Bob's own record carries his.
  const auto readUser = [&](const std::string& uid) {
    std::optional<std::pair<User, ReadUserResult>> read;
    bobDevice->backend->GetUser(uid, [&](const User& u, ReadUserResult r) { read = {u, r}; });
    EXPECT_TRUE(bobDevice->Until([&] { return read.has_value(); }));
    return read.value_or(std::pair{User{}, ReadUserResult::Error});
  };
  EXPECT_EQ(readUser(ann),
            std::pair(User{"ann", 0, 0, "", "", 90, 0}, ReadUserResult::Successfull));
  EXPECT_EQ(readUser(bob),
            std::pair(User{"bob", 0, 0, "bob@example.com", "", 0, 0}, ReadUserResult::Successfull));

  // Bob fetches Ann's picture: decoded at its own size, colours close to what was sent.
  PicturePtr fetched;
  std::optional<AvatarResult> got;
  bobDevice->backend->GetAvatarPicture(ann, [&](PicturePtr p, AvatarResult r) {
    fetched = std::move(p);
    got = r;
  });
  ASSERT_TRUE(bobDevice->Until([&] { return got.has_value(); }));
  ASSERT_EQ(*got, AvatarResult::Successfull) << bobDevice->AllLogs();
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->Width(), 120);
  EXPECT_EQ(fetched->Height(), 80);
  // The gradient gave this pixel red 60 * 2 = 120, green 40 * 3 = 120 and blue 90. The margin of
  // 16 allows for the loss of encoding the picture.
  const Color c = fetched->GetPixel(60, 40);
  EXPECT_NEAR(c.r, 120, 16);
  EXPECT_NEAR(c.g, 120, 16);
  EXPECT_NEAR(c.b, 90, 16);

  // A player with no picture: Error.
  Admin("DELETE", "/db/users/" + bob + "/avatarWidth");
  // Without this the wait would see the result of the previous fetch and return before the new
  // callback had run.
  got.reset();
  bobDevice->backend->GetAvatarPicture("no-such-player", [&](const PicturePtr& p, AvatarResult r) {
    got = r;
    EXPECT_FALSE(p);
  });
  ASSERT_TRUE(bobDevice->Until([&] { return got.has_value(); }));
  EXPECT_EQ(*got, AvatarResult::Error);
}

TEST_P(CloudIntegration, StartUpSubscribesAndSendsTheNotificationWhenGrantedServerMessaging) {
  auto plain = NewDevice();
  auto granted = NewDevice(true);
  ASSERT_TRUE(granted->Until([&] { return granted->backend->MessagesSent() == 1; }))
      << granted->AllLogs();
  // The sending device is subscribed itself, so its own notification reaches it.
  ASSERT_TRUE(granted->Until([&] { return granted->Logged("(/topics/NewRoom)"); }))
      << granted->AllLogs();
  // That something does not happen can't be waited for, so this device gets 30 more frames after
  // the notification has already reached the other one. It was started first, so it was running
  // when the notification was sent.
  plain->harness.Step(30);
  EXPECT_EQ(plain->backend->MessagesSent(), 0);
  EXPECT_EQ(plain->backend->msg, nullptr);
  EXPECT_FALSE(plain->Logged("(/topics/NewRoom)"));
}

TEST_P(CloudIntegration, RefusalsReachTheCallerAsErrorsAndChangeNothing) {
  auto bobDevice = NewDevice();
  bobDevice->Register(User{"bob", 0, 0, "bob@example.com", "password-" + RandomHex(4), 0, 0});
  const std::string bob = bobDevice->Uid();
  auto annDevice = NewDevice();
  annDevice->Register(User{"ann", 0, 0, "ann@example.com", "password-" + RandomHex(4), 0, 0});
  CloudServices& ann = *annDevice->services;

  // Does for the raw services what Update does for the backend: it steps Ann's device until the
  // outcome has come. Going below the backend lets the test ask for writes to paths that are not
  // Ann's.
  const auto outcome = [&](const std::function<void(std::function<void(CloudOutcome)>)>& start) {
    std::optional<CloudOutcome> result;
    start([&](CloudOutcome o) { result = std::move(o); });
    EXPECT_TRUE(annDevice->Until([&] { return result.has_value(); }));
    return result.value_or(CloudOutcome{});
  };
  // Another player's node and picture.
  CloudOutcome o =
      outcome([&](auto done) { ann.DatabaseRoot()->Set("users/" + bob + "/coins", 999, done); });
  EXPECT_FALSE(o.Succeeded());
  EXPECT_NE(o.error.find("PermissionDenied"), std::string::npos) << o.error;
  FileStoreService* files = ann.StorageForBucket(ann.StorageBucket());
  ASSERT_NE(files, nullptr);
  o = outcome([&](auto done) { files->Put("avatarPicture/" + bob, "jpeg?", "image/jpeg", done); });
  EXPECT_FALSE(o.Succeeded());
  // The administrator entries.
  o = outcome([&](auto done) { ann.DatabaseRoot()->Set("MaxMastermodeLimit", 1, done); });
  EXPECT_FALSE(o.Succeeded());
  // A picture over the store's limit.
  o = outcome([&](auto done) {
    // This is Ann's own path, so ownership is no ground for refusal. The body is one byte longer
    // than the game's download limit, and the 413 looked for below is HTTP's status for content
    // that is too large.
    files->Put("avatarPicture/" + annDevice->Uid(),
               std::string(BackendManager::maxDownloadSize + 1, 'x'), "image/jpeg", done);
  });
  EXPECT_FALSE(o.Succeeded());
  EXPECT_NE(o.error.find("413"), std::string::npos) << o.error;
  // Read with the admin credential after all the refused calls: the coins are still those Bob
  // registered with, the limit is unchanged, and Ann has no avatar size from the failed upload.
  EXPECT_EQ(AdminRead("users/" + bob + "/coins"), json(0));
  EXPECT_EQ(AdminRead("MaxMastermodeLimit"), json(1000));
  EXPECT_TRUE(AdminRead("users/" + annDevice->Uid() + "/avatarWidth").is_null());

  // Signed out: the writes need nobody's node, the reads are refused by the server.
  annDevice->backend->auth->SignOut();
  EXPECT_EQ(annDevice->Update([&](auto cb) { annDevice->backend->UpdateWins(5, cb); }),
            UpdateData::Error);
  std::optional<GetUsersResult> list;
  annDevice->backend->GetUsers([&](const std::vector<LeaderBoardUser>& rows, GetUsersResult r) {
    list = r;
    EXPECT_TRUE(rows.empty());
  });
  ASSERT_TRUE(annDevice->Until([&] { return list.has_value(); }));
  EXPECT_EQ(*list, GetUsersResult::Error);
  EXPECT_TRUE(annDevice->Logged("NotSignedIn")) << annDevice->AllLogs();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CloudIntegration, ::testing::Values(Store::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, CloudIntegration, ::testing::Values(Store::Postgres));

TEST(SettingsIntegration, UnusableSettingsLeaveTheBackendWithoutHandles) {
  struct Case {
    const char* serverUrl;
    const char* bucket;
  };
  // The first is plain HTTP to a host that is not the local machine, the second has its bucket on
  // another port than the server, and the third does not parse as a URL.
  const Case cases[] = {{"http://cloud.example.com", ""},
                        {"http://127.0.0.1:1", "http://127.0.0.1:2/files"},
                        {"not a url", ""}};
  for (const Case& c : cases) {
    Engine engine;
    Harness harness(engine);
    CloudSettingsLoad load;
    load.settings.serverUrl = c.serverUrl;
    load.settings.storageBucket = c.bucket;
    auto services = std::make_shared<ServerCloudServices>(
        std::move(load), [&](std::function<void()> f) { engine.Queue().Post(std::move(f)); });
    std::vector<std::string> logs;
    auto& backend = engine.CreateObject("BackendManager")
                        .AddComponent<BackendManager>(
                            services, [&](const std::string& l) { logs.push_back(l); });
    harness.Step(3);
    ASSERT_TRUE(backend.Dependencies()) << c.serverUrl;
    // All three cases must end in the same status within a few frames; nothing here waits in real
    // time, so the verdict can't depend on a network answer.
    EXPECT_EQ(backend.Dependencies()->status, DependencyStatus::UnavailableInvalid) << c.serverUrl;
    EXPECT_FALSE(backend.Initialized());
    std::optional<LoginResult> login;
    backend.LoginUser("a@x.com", "password", [&](LoginResult r) { login = r; });
    harness.Step(3);
    // The optional is compared with the value directly, so a login whose callback never ran fails
    // here as well. Without usable settings a caller must still be told Error and not be left
    // waiting.
    EXPECT_EQ(login, LoginResult::Error) << c.serverUrl;
  }
}

}  // namespace
}  // namespace quarzel::testing
