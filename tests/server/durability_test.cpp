// The quarzel-server binary as a child process: killed mid-stream, stopped by SIGTERM, and
// its `admin set` subcommand.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/child_server.h"
#include "tests/server/support/http_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

// Runs the server binary as a separate process on the store picked by the test parameter, so the
// checks see what a process leaves behind and not what it held in memory. Each test takes its
// arguments from StoreArgs, then either keeps a ChildServer running and talks HTTP to it or runs a
// command to its end and reads the exit code and output. Starting again with the same arguments
// opens the same store, which is how the write and admin tests look at earlier work.
class BinaryTest : public BackendTest {
 protected:
  // A database URL wins over the directory. The vector is a fresh copy, so a test can append a
  // subcommand or flags to it without affecting the next command.
  std::vector<std::string> StoreArgs() const {
    if (!databaseUrl.empty())
      return {"--database", databaseUrl};
    return {"--data", dataDir};
  }
};

TEST_P(BinaryTest, SigkillDuringAcknowledgedWritesLosesNone) {
  // Declared outside the block because it outlives the killed server. The mutex guards it while
  // the writers run; after the joins it is read without a lock.
  std::vector<int> acknowledged;
  {
    ChildServer server(StoreArgs(), adminCredential);
    ASSERT_TRUE(server.Started());
    std::mutex mutex;
    std::atomic<bool> failed{false};
    std::vector<std::thread> writers;
    writers.reserve(3);
    // The writers take disjoint keys: writer 1 writes 1, 4, 7 and so on. No key is written twice,
    // so each acknowledged number has one expected value.
    for (int w = 0; w < 3; ++w) {
      writers.emplace_back([&, w] {
        HttpClient client(server.Port());
        for (int k = w; !failed; k += 3) {
          try {
            const std::string path = "/db/users/durable/log/" + std::to_string(k);
            const std::string body = json{{"k", k}, {"text", std::to_string(k)}}.dump();
            // A number is recorded after its 200 has arrived. A write cut off before its answer
            // may or may not be in the store, and neither outcome counts against the server.
            if (client.Put(path, body, adminCredential).status != 200)
              break;
            std::lock_guard lock(mutex);
            acknowledged.push_back(k);
          } catch (const std::exception&) {
            break;  // the server is gone
          }
        }
      });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        // The inner block releases the lock before the sleep; otherwise the writers could not
        // append while this thread waits.
        std::lock_guard lock(mutex);
        if (acknowledged.size() >= 150)
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The kill comes while the writers are still sending, and SIGKILL cannot be caught, so the
    // process gets no chance to flush on the way out. Setting the flag first would let the writers
    // finish in peace.
    const int status = server.Signal(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status));
    failed = true;
    for (auto& t : writers)
      t.join();
  }
  ASSERT_GE(acknowledged.size(), 150u) << "the writes were too slow to test anything";

  ChildServer restarted(StoreArgs(), adminCredential);
  ASSERT_TRUE(restarted.Started());
  HttpClient client(restarted.Port());
  const json log = client.Get("/db/users/durable/log", adminCredential).Json();
  ASSERT_TRUE(log.is_object());
  int missing = 0;
  for (int k : acknowledged) {
    const std::string key = std::to_string(k);
    // The key is looked up before it is indexed, because operator[] on a const json needs the key
    // to exist. The whole value is compared, so a half-written entry counts as missing too.
    if (!log.contains(key) || log[key] != json({{"k", k}, {"text", key}}))
      ++missing;
  }
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged writes";
  const int status = restarted.Signal(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM stops it cleanly";
}

TEST_P(BinaryTest, AdminSetWritesAnAdministratorEntry) {
  std::vector<std::string> args = StoreArgs();
  args.insert(args.end(), {"admin", "set", "gameSettings/playMasterTimer", "30"});
  std::string output;
  ASSERT_EQ(ChildServer::RunToEnd(args, &output), 0) << output;

  std::vector<std::string> bad = StoreArgs();
  bad.insert(bad.end(), {"admin", "set", "gameSettings/../x", "1"});
  // Exit code 2 marks a refused argument. Were the dots resolved, this path would lead to a
  // top-level x, which is looked for at the end.
  EXPECT_EQ(ChildServer::RunToEnd(bad, &output), 2);
  EXPECT_NE(output.find("invalid path"), std::string::npos) << output;
  std::vector<std::string> notJson = StoreArgs();
  notJson.insert(notJson.end(), {"admin", "set", "MaxMastermodeLimit", "{oops"});
  EXPECT_EQ(ChildServer::RunToEnd(notJson, &output), 2);

  ChildServer server(StoreArgs(), adminCredential);
  ASSERT_TRUE(server.Started());
  HttpClient client(server.Port());
  const json everything = client.Get("/db", adminCredential).Json();
  EXPECT_EQ(everything["gameSettings"]["playMasterTimer"], 30);
  EXPECT_EQ(everything["MaxMastermodeLimit"], 1000) << "the refused write changed nothing";
  EXPECT_FALSE(everything.contains("x"));
}

TEST_P(BinaryTest, RefusesAShortAdminCredential) {
  const std::string file = (dataDir.empty() ? std::string("/tmp") : dataDir) + "/short-credential";
  // The temporary stream is closed at the end of this statement, so the five characters are on
  // disk before the child reads them.
  std::ofstream(file) << "short\n";
  std::vector<std::string> args = StoreArgs();
  args.insert(args.end(), {"--admin-credential-file", file});
  std::string output;
  EXPECT_EQ(ChildServer::RunToEnd(args, &output), 2);
  EXPECT_NE(output.find("at least 16"), std::string::npos) << output;
  // The newline is part of the search because the file's own name also contains "short".
  EXPECT_EQ(output.find("short\n"), std::string::npos) << "the credential is never echoed";
  std::filesystem::remove(file);
}

TEST_P(BinaryTest, LogsCarryNoPasswordTokenOrCredential) {
  const std::string logFile =
      (dataDir.empty() ? std::string("/tmp/quarzel-log-") + std::to_string(getpid())
                       : dataDir + "/server") +
      ".log";
  const std::string password = "Very-Secret-Password-1";
  std::string token;
  {
    ChildServer server(StoreArgs(), adminCredential, logFile);
    ASSERT_TRUE(server.Started());
    HttpClient client(server.Port());
    const HttpResult up = client.Send(
        "POST", "/auth/signup", json{{"email", "log@example.com"}, {"password", password}}.dump());
    ASSERT_EQ(up.status, 201);
    token = up.Json()["token"];
    // The wrong password starts with the right one, so a single search of the log finds either.
    client.Send("POST", "/auth/signin",
                json{{"email", "log@example.com"}, {"password", password + "x"}}.dump());
    client.Get("/db/users?auth=" + token, token);
    client.Get("/db", adminCredential);
    client.Send("POST", "/auth/signout", "", token);
    EXPECT_EQ(server.Signal(SIGTERM) >> 8, 0);
  }
  std::ifstream in(logFile);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(logFile);
  // These two come before the search for secrets, which an empty log would pass.
  EXPECT_NE(log.find("\"event\":\"request\""), std::string::npos) << "requests are logged";
  EXPECT_NE(log.find("/auth/signup"), std::string::npos);
  for (const std::string& secret : {password, token, std::string(adminCredential)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "log leaks " << secret;
  }
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // With exceptions turned off, a line that does not parse gives a discarded value, which is not
    // an object, so the loop reports it and goes on.
    EXPECT_TRUE(json::parse(line, nullptr, false).is_object()) << "not one JSON object: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, BinaryTest, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, BinaryTest, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
}  // namespace quarzel::server::testing
