// Reads the store serves at once are answered on the connection's own I/O thread, so they go
// on while every worker waits on the database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

// A connection of another program holding SQLite's write lock until it is released.
class OutsideWriter {
 public:
  explicit OutsideWriter(const std::string& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void Release() {
    if (db)
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }
  ~OutsideWriter() { Release(); }
  OutsideWriter(const OutsideWriter&) = delete;
  OutsideWriter& operator=(const OutsideWriter&) = delete;

 private:
  sqlite3* db = nullptr;
};

class QuickRead : public BackendTest {};

TEST_P(QuickRead, ReadsGoOnWhileTheOnlyWorkerWaitsForTheWriteLock) {
  ServerConfig config = MakeConfig();
  config.storeThreads = 1;
  StartServer(config);
  HttpClient client(Port());
  HttpClient player(Port());
  const Account ann = SignUp(client, "ann@example.com");
  ASSERT_EQ(client.Put("/db/users/" + ann.uid, R"({"coins":5,"username":"ann"})", ann.token).status,
            200);
  // Her session is in memory from here on.
  ASSERT_EQ(player.Get("/db/users/" + ann.uid + "/coins", ann.token).body, "5");

  OutsideWriter holder((std::filesystem::path(dataDir) / "quarzel.sqlite3").string());
  std::future<HttpResult> write = std::async(std::launch::async, [&] {
    HttpClient writer(Port());
    return writer.Put("/db/users/" + ann.uid + "/coins", "6", adminCredential);
  });
  // The write has reached the worker and waits there for the lock.
  ASSERT_EQ(write.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

  struct Case {
    const char* name;
    std::string target;
    std::string token;
    int status;
    json body;
  };
  const Case cases[] = {
      {"a player's own node",
       "/db/users/" + ann.uid,
       ann.token,
       200,
       {{"coins", 5}, {"username", "ann"}}},
      {"one leaf", "/db/users/" + ann.uid + "/coins", ann.token, 200, 5},
      {"nothing stored there", "/db/users/" + ann.uid + "/wins", ann.token, 200, nullptr},
      {"the admin reading the settings", "/db/gameSettings/playMasterTimer", adminCredential, 200,
       15},
      {"no token", "/db/users/" + ann.uid, "", 401, json()},
      {"a token that is not hex", "/db/users/" + ann.uid, "not-a-token", 401, json()},
  };
  for (const Case& c : cases) {
    const HttpResult r = player.Get(c.target, c.token);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (c.status == 200) {
      EXPECT_EQ(r.Json(), c.body) << c.name;
    }
  }
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the reads were answered while the write still waited";

  holder.Release();
  const HttpResult written = write.get();
  EXPECT_EQ(written.status, 200) << written.body;
  EXPECT_EQ(player.Get("/db/users/" + ann.uid + "/coins", ann.token).body, "6");
}

class CachedSession : public BackendTest {};

// A session the cache does not hold (the server restarted) is looked up by a worker, and a
// signed-out one is refused at once, also where reads are answered on the I/O threads.
TEST_P(CachedSession, SessionsTheCacheCannotVouchForGoToTheDatabase) {
  StartServer();
  const Account ann = [&] {
    HttpClient client(Port());
    return SignUp(client, "ann@example.com");
  }();
  StopServer();
  StartServer();
  HttpClient client(Port());
  ASSERT_EQ(client.Put("/db/users/" + ann.uid + "/coins", "3", ann.token).status, 200);
  EXPECT_EQ(client.Get("/db/users/" + ann.uid + "/coins", ann.token).body, "3");
  ASSERT_EQ(client.Send("POST", "/auth/signout", "", ann.token).status, 200);
  const HttpResult after = client.Get("/db/users/" + ann.uid + "/coins", ann.token);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.ErrorCode(), "InvalidToken");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, QuickRead, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Sqlite, CachedSession, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, CachedSession, ::testing::Values(Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
