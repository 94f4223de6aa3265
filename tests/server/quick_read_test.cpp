// Reads the store serves without blocking are answered on the connection's own I/O thread
// (on PostgreSQL over that loop's own connections), so they go on while every worker waits
// on the database; they stay consistent with the writes, and survive dropped connections.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "server/storage/postgres/quick_reader.h"
#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

// Another program holding the tree's write lock until it is released: SQLite's one writer,
// or on PostgreSQL a lock on the table that writes wait for and reads do not.
class OutsideWriter {
 public:
  OutsideWriter(Backend backend, const std::string& dataDir, const std::string& databaseUrl) {
    if (backend == Backend::Sqlite) {
      const std::string file = (std::filesystem::path(dataDir) / "quarzel.sqlite3").string();
      EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
      return;
    }
    pg = PQconnectdb(databaseUrl.c_str());
    PGresult* result = PQexec(pg, "BEGIN; LOCK TABLE tree IN EXCLUSIVE MODE");
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(pg);
    PQclear(result);
  }
  void Release() {
    if (db)
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
    if (pg)
      PQfinish(pg);  // ends the transaction and its lock
    pg = nullptr;
  }
  ~OutsideWriter() { Release(); }
  OutsideWriter(const OutsideWriter&) = delete;
  OutsideWriter& operator=(const OutsideWriter&) = delete;

 private:
  sqlite3* db = nullptr;
  PGconn* pg = nullptr;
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

  OutsideWriter holder(GetParam(), dataDir, databaseUrl);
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

// What the loop answers leaves out another player's address as a worker's answer does:
// these reads come while the only worker waits, so none of them went to it.
TEST_P(QuickRead, AnotherPlayersAddressIsLeftOutOnTheLoopToo) {
  ServerConfig config = MakeConfig();
  config.storeThreads = 1;
  StartServer(config);
  HttpClient client(Port());
  const Account ann = SignUp(client, "ann@example.com");
  const Account bob = SignUp(client, "bob@example.com");
  const json annNode = {{"username", "ann"}, {"email", "ann@example.com"}, {"coins", 5}};
  ASSERT_EQ(client.Put("/db/users/" + ann.uid, annNode.dump(), ann.token).status, 200);
  // 2,100 values in all, so the whole list is streamed.
  json others = json::object();
  for (int i = 0; i < 1050; ++i)
    others["p" + std::to_string(i)] = {{"email", "p" + std::to_string(i) + "@x.test"}, {"wins", i}};
  ASSERT_EQ(client.Send("PATCH", "/db/users", others.dump(), adminCredential).status, 200);

  OutsideWriter holder(GetParam(), dataDir, databaseUrl);
  std::future<HttpResult> write = std::async(std::launch::async, [&] {
    HttpClient writer(Port());
    return writer.Put("/db/users/" + bob.uid + "/coins", "6", bob.token);
  });
  ASSERT_EQ(write.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

  HttpClient reader(Port());
  const std::string annAt = "/db/users/" + ann.uid;
  EXPECT_EQ(reader.Get(annAt, bob.token).Json(), (json{{"username", "ann"}, {"coins", 5}}));
  EXPECT_EQ(reader.Get(annAt + "/email", bob.token).body, "null");
  EXPECT_EQ(reader.Get(annAt + "/email", ann.token).Json(), "ann@example.com");
  const HttpResult list = reader.Get("/db/users", bob.token);
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.headers.at("Transfer-Encoding"), "chunked");
  EXPECT_EQ(list.body.find('@'), std::string::npos) << list.body.substr(0, 300);
  EXPECT_EQ(list.Json()[ann.uid], (json{{"username", "ann"}, {"coins", 5}}));
  EXPECT_EQ(list.Json()["p7"], (json{{"wins", 7}}));
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the reads were answered while the write still waited";
  holder.Release();
  EXPECT_EQ(write.get().status, 200);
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

// Reads from many connections while their players write: each read is one snapshot (a
// node's two keys always agree), a reader never goes back to an older value, and a writer
// reads its own write at once.
TEST_P(QuickRead, ConcurrentReadsAndWritesSeeConsistentAnswers) {
  StartServer();
  constexpr int players = 4;
  constexpr int writes = 60;
  std::vector<Account> accounts;
  {
    HttpClient client(Port());
    for (int p = 0; p < players; ++p)
      accounts.push_back(SignUp(client, "p" + std::to_string(p) + "@example.com"));
  }
  std::vector<std::thread> threads;
  std::atomic<int> writersDone{0};
  for (int p = 0; p < players; ++p) {
    const Account& me = accounts[static_cast<std::size_t>(p)];
    const std::string node = "/db/users/" + me.uid + "/race";
    threads.emplace_back([&, node] {
      HttpClient writer(Port());
      for (int i = 1; i <= writes; ++i) {
        const HttpResult put = writer.Put(node, json{{"a", i}, {"b", i}}.dump(), me.token);
        ASSERT_EQ(put.status, 200) << put.body;
        const HttpResult got = writer.Get(node, me.token);
        ASSERT_EQ(got.status, 200) << got.body;
        EXPECT_EQ(got.Json(), (json{{"a", i}, {"b", i}})) << "its own write, at once";
      }
      ++writersDone;
    });
    threads.emplace_back([&, node] {
      HttpClient reader(Port());
      int last = 0;
      int reads = 0;
      // The last read starts after every write was answered, so it must see the last one.
      for (bool allWritten = false; !allWritten || reads < 10;) {
        allWritten = writersDone.load() == players;
        const HttpResult got = reader.Get(node, me.token);
        ASSERT_EQ(got.status, 200) << got.body;
        ++reads;
        const json value = got.Json();
        if (value.is_null()) {
          EXPECT_EQ(last, 0) << "the node vanished after it was written";
          continue;
        }
        ASSERT_TRUE(value.is_object()) << got.body;
        EXPECT_EQ(value["a"], value["b"]) << "half of a write: " << got.body;
        EXPECT_GE(value["a"].get<int>(), last) << "an older value after a newer one";
        last = value["a"].get<int>();
      }
      EXPECT_EQ(last, writes);
    });
  }
  for (std::thread& t : threads)
    t.join();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, QuickRead, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, QuickRead, ::testing::Values(Backend::Postgres), BackendName);
INSTANTIATE_TEST_SUITE_P(Sqlite, CachedSession, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, CachedSession, ::testing::Values(Backend::Postgres),
                         BackendName);

// The name of the test's database, and a URL of the cluster's maintenance database.
std::string DatabaseName(const std::string& url) {
  const std::size_t start = url.find("///") + 3;
  return url.substr(start, url.find('?') - start);
}

std::string MaintenanceUrl(const std::string& url) {
  std::string other = url;
  other.replace(other.find("///") + 3, DatabaseName(url).size(), "postgres");
  return other;
}

int QuickReadConnections(const std::string& url) {
  PGconn* conn = PQconnectdb(url.c_str());
  PGresult* result =
      PQexec(conn, (std::string("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                "current_database() AND application_name = '") +
                    PostgresQuickReader::applicationName + "'")
                       .c_str());
  const int count =
      PQresultStatus(result) == PGRES_TUPLES_OK ? std::stoi(PQgetvalue(result, 0, 0)) : -1;
  PQclear(result);
  PQfinish(conn);
  return count;
}

bool QuickReadConnectionsReach(const std::string& url, int count) {
  return Eventually([&] { return QuickReadConnections(url) == count; },
                    std::chrono::milliseconds(20));
}

class QuickReadOnPostgres : public BackendTest {};

// The I/O loop's own connections dropped: the reads on them are answered by the workers,
// and the loop opens its connections again by itself. With the database refusing every
// connection the answer is a clear 503; once it is back, so are the reads.
TEST_P(QuickReadOnPostgres, DroppedConnectionsAreAnsweredForThenOpenedAgain) {
  ServerConfig config = MakeConfig();
  config.threads = 1;  // one loop, so the test knows which connections its reads use
  config.storeThreads = 1;
  StartServer(config);
  HttpClient client(Port());
  const Account ann = SignUp(client, "ann@example.com");
  const std::string node = "/db/users/" + ann.uid;
  ASSERT_EQ(client.Put(node, R"({"coins":1,"username":"ann"})", ann.token).status, 200);
  ASSERT_EQ(client.Get(node, ann.token).status, 200);
  ASSERT_EQ(QuickReadConnections(databaseUrl), 2);

  ASSERT_EQ(EndQuickReadConnections(databaseUrl), "");
  for (int i = 0; i < 4; ++i) {
    const HttpResult r = client.Get(node, ann.token);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.Json(), (json{{"coins", 1}, {"username", "ann"}}));
  }
  ASSERT_TRUE(QuickReadConnectionsReach(databaseUrl, 2));
  {
    // Answered on the loop again: the only worker waits for the write lock meanwhile.
    OutsideWriter holder(Backend::Postgres, dataDir, databaseUrl);
    std::future<HttpResult> write = std::async(std::launch::async, [&] {
      HttpClient writer(Port());
      return writer.Put(node + "/coins", "2", ann.token);
    });
    ASSERT_EQ(write.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(client.Get(node + "/coins", ann.token).body, "1");
    EXPECT_EQ(write.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    holder.Release();
    EXPECT_EQ(write.get().status, 200);
  }

  const std::string name = DatabaseName(databaseUrl);
  const std::string maintenance = MaintenanceUrl(databaseUrl);
  ASSERT_EQ(SqlOnTheSide(maintenance, "ALTER DATABASE " + name + " ALLOW_CONNECTIONS false"), "");
  ASSERT_EQ(SqlOnTheSide(maintenance,
                         "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE "
                         "datname = '" +
                             name + "'"),
            "");
  const HttpResult refused = client.Get(node + "/coins", ann.token);
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(refused.ErrorCode(), "StoreUnavailable");

  ASSERT_EQ(SqlOnTheSide(maintenance, "ALTER DATABASE " + name + " ALLOW_CONNECTIONS true"), "");
  const HttpResult back = client.Get(node + "/coins", ann.token);
  EXPECT_EQ(back.status, 200) << back.body;
  EXPECT_EQ(back.body, "2");
  EXPECT_TRUE(QuickReadConnectionsReach(databaseUrl, 2));
}

INSTANTIATE_TEST_SUITE_P(Postgres, QuickReadOnPostgres, ::testing::Values(Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
