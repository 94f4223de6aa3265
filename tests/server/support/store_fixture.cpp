/*
 * Gives each test an opened store on its own database, plus side connections that run SQL past
 * that store. OperatorSql picks the path by backend: PostgreSQL goes through SqlOnTheSide, SQLite
 * opens the file in the test's data folder. Both report failure as text, not by throwing, so a
 * test can compare the result with "".
 */
#include "tests/server/support/store_fixture.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>

#include "server/storage/postgres/quick_reader.h"
#include "server/storage/store_factory.h"

namespace quarzel::server::testing {

TreePath PathOf(const std::string& text) {
  std::string error;
  return *TreePath::Parse(text, error);
}

void StoreTest::SetUp() {
  BackendTest::SetUp();
  if (HasFatalFailure())
    return;
  store = StoreFactory::Open(MakeConfig());
}

void StoreTest::TearDown() {
  // TearDown also runs after a failed SetUp, when no store was opened.
  if (store)
    store->Close();
  store.reset();
  BackendTest::TearDown();
}

nlohmann::json StoreTest::Read(const std::string& path) {
  return store->Read(PathOf(path)).value_or(nlohmann::json());
}

std::string StoreTest::OperatorSql(const std::string& sql) {
  if (GetParam() == Backend::Postgres)
    return SqlOnTheSide(databaseUrl, sql);
  const std::string file = (std::filesystem::path(dataDir) / "quarzel.sqlite3").string();
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    // A failed open normally still yields a handle, which holds the message and needs closing; it
    // is null only when memory ran out.
    error = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    // The test's store may hold a lock on the same file, so wait up to 15 s for it.
    sqlite3_busy_timeout(db, 15000);
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      error = message ? message : "unknown error";
    sqlite3_free(message);
  }
  sqlite3_close(db);
  return error;
}

std::string SqlOnTheSide(const std::string& url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = PQerrorMessage(conn);
  } else {
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    // A SELECT ends in PGRES_TUPLES_OK, other commands in PGRES_COMMAND_OK.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      error = PQerrorMessage(conn);
    PQclear(result);
  }
  PQfinish(conn);
  return error;
}

std::string EndQuickReadConnections(const std::string& url) {
  return SqlOnTheSide(url,
                      std::string("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity"
                                  " WHERE datname = current_database() AND application_name = '") +
                          PostgresQuickReader::applicationName + "'");
}

}  // namespace quarzel::server::testing
