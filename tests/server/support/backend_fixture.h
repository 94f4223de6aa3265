#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "server/core/server_config.h"
#include "server/quarzel_server.h"
#include "tests/server/support/http_client.h"

namespace quarzel::server::testing {

enum class Backend { Sqlite, Postgres };

// A fresh, empty store per test on the backend of the test's parameter: a temporary
// SQLite folder, or a new database in the private PostgreSQL cluster. PostgreSQL tests
// fail (not skip) when the cluster cannot start.
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  ServerConfig MakeConfig();
  // Starts the real server in this process on a free loopback port.
  void StartServer();
  void StartServer(const ServerConfig& config);
  void StopServer() { server.reset(); }
  std::uint16_t Port() const { return server->Port(); }

  struct Account {
    std::string uid;
    std::string token;
  };
  Account SignUp(HttpClient& client, const std::string& email,
                 const std::string& password = "correct horse");

  static constexpr const char* adminCredential = "test-admin-credential-0123456789";
  std::string dataDir;
  std::string databaseUrl;
  std::unique_ptr<QuarzelServer> server;
};

// A BackendTest whose server runs from the start, with a client on it.
class ServedBackendTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure())
      return;
    StartServer();
    client = std::make_unique<HttpClient>(Port());
  }
  void TearDown() override {
    client.reset();
    BackendTest::TearDown();
  }

  std::unique_ptr<HttpClient> client;
};

std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// Asks `done` every `every` until it holds or 10 s have passed, for work pending on the
// server's threads or in the database; whether it held.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds every);

}  // namespace quarzel::server::testing
