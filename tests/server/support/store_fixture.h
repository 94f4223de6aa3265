#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/storage/store.h"
#include "tests/server/support/backend_fixture.h"

namespace quarzel::server::testing {

// A path the test knows to be valid.
TreePath PathOf(const std::string& text);

// A fresh store of the test's backend, opened (and seeded) as the server opens it.
class StoreTest : public BackendTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The value at `path`; null when nothing is stored there.
  nlohmann::json Read(const std::string& path);
  // Runs `sql` (one or more statements both back ends take) on a connection of its own to
  // the test's database, as an operator would; the error text, empty on success.
  std::string OperatorSql(const std::string& sql);

  std::unique_ptr<Store> store;
};

// Runs `sql` on a PostgreSQL connection of its own, as an operator would; the error text,
// empty on success.
std::string SqlOnTheSide(const std::string& url, const std::string& sql);
// Ends the backends of the I/O loops' own connections (PostgresQuickReader) to the database
// at `url`, waiting until they are gone; the error text, empty on success.
std::string EndQuickReadConnections(const std::string& url);

}  // namespace quarzel::server::testing
