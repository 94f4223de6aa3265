/*
 * Gives each backend test its own empty storage, a matching server configuration and helpers to
 * run the server and sign up accounts. SetUp fills either databaseUrl or dataDir, and MakeConfig
 * reads both, so it must run after SetUp. Tests that need HTTP then call StartServer, and TearDown
 * stops the server before its folder goes.
 */
#include "tests/server/support/backend_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/core/logger.h"
#include "tests/server/support/pg_cluster.h"

namespace quarzel::server::testing {

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "sqlite" : "postgres";
}

void BackendTest::SetUp() {
  Logger::SetEnabled(std::getenv("QUARZEL_TEST_LOG") != nullptr);
  if (GetParam() == Backend::Postgres) {
    PgCluster& cluster = PgCluster::Instance();
    ASSERT_TRUE(cluster.Error().empty()) << cluster.Error();
    databaseUrl = cluster.CreateDatabase();
    ASSERT_FALSE(databaseUrl.empty()) << cluster.Error();
  } else {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quarzel-sqlite-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dataDir = pattern;
  }
}

void BackendTest::TearDown() {
  server.reset();
  if (!dataDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
}

ServerConfig BackendTest::MakeConfig() {
  ServerConfig config;
  // Port 0 lets the system pick a free port; tests learn it from Port() once the server runs.
  config.port = 0;
  config.threads = 4;
  config.dataDir = dataDir.empty() ? "/nonexistent" : dataDir;
  config.databaseUrl = databaseUrl;
  config.adminCredential = adminCredential;
  config.logRequests = false;
  return config;
}

void BackendTest::StartServer() {
  StartServer(MakeConfig());
}

void BackendTest::StartServer(const ServerConfig& config) {
  // The new server is built before the old one is released, so call StopServer first when
  // restarting on the same data.
  server = std::make_unique<QuarzelServer>(config);
}

BackendTest::Account BackendTest::SignUp(HttpClient& client, const std::string& email,
                                         const std::string& password) {
  const HttpResult r = client.Send("POST", "/auth/signup",
                                   nlohmann::json{{"email", email}, {"password", password}}.dump());
  EXPECT_EQ(r.status, 201) << r.body;
  const nlohmann::json j = r.Json();
  if (!j.is_object() || !j.contains("uid"))
    return {};
  return {j["uid"], j["token"]};
}

// The deadline is checked only after a failed try, so done runs at least once.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds every) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace quarzel::server::testing
