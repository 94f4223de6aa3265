/*
 * Runs a counter write and a player-node read straight on SQLite or PostgreSQL, one implementation
 * for each. Both map a client number to a connection, opened on first use under a mutex that
 * guards only the map; the connection is then used unlocked, so a client number belongs to one
 * thread at a time. Statements are prepared on first use and cached per connection by their SQL
 * text. Prepare has to run before Read, which succeeds only on finding six rows. The tree table
 * must already exist.
 */
#include "tools/server_bench/database_alone.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quarzel::server_bench {
namespace {

std::string Base(int client) {
  return "bench-alone/p" + std::to_string(client);
}

// Read compares its row count with a literal 6, the length of this list, so the two have to change
// together.
const char* const playerKeys[] = {"username", "totalGamesPlayed", "wins",
                                  "email",    "TotalEarnedCoins", "coins"};

// One SQLite connection per client.
class SqliteAlone : public DatabaseAlone {
 public:
  explicit SqliteAlone(std::string file) : file(std::move(file)) {}
  ~SqliteAlone() override {
    for (auto& [client, c] : connections) {
      // Statements go first: sqlite3_close_v2 keeps a connection alive until its last statement is
      // finalized.
      for (auto& [sql, stmt] : c.statements)
        sqlite3_finalize(stmt);
      sqlite3_close_v2(c.db);
    }
  }

  void Prepare(int client) override {
    Conn& c = Get(client);
    Step(c, "BEGIN IMMEDIATE");
    for (const char* key : playerKeys)
      Step(c, "INSERT OR REPLACE INTO tree(path, value) VALUES(?1, ?2)",
           {Base(client) + "/" + key, "0"});
    Step(c, "COMMIT");
  }

  bool Write(int client, std::size_t value) override {
    Conn& c = Get(client);
    const std::string path = Base(client) + "/coins";
    // SQLite takes one writer at a time; queueing on a mutex is faster than its busy
    // handler, which sleeps.
    std::lock_guard one(writer);
    bool ok = Step(c, "BEGIN IMMEDIATE");
    // '0' is the character right after '/', so in byte order the range holds just the paths below
    // this one. Read uses the same bounds: for client 1, from "bench-alone/p1/" up to
    // "bench-alone/p10", which takes in "bench-alone/p1/coins" but not "bench-alone/p10/coins".
    ok = ok && Step(c, "DELETE FROM tree WHERE path = ?1 OR (path >= ?2 AND path < ?3)",
                    {path, path + "/", path + "0"});
    // A value standing at a parent path would clash with the child written next; for client 3 the
    // parents are "bench-alone" and "bench-alone/p3".
    for (const std::string& ancestor : {std::string("bench-alone"), Base(client)})
      ok = ok && Step(c, "DELETE FROM tree WHERE path = ?1", {ancestor});
    ok = ok && Step(c, "INSERT OR REPLACE INTO tree(path, value) VALUES(?1, ?2)",
                    {path, std::to_string(value)});
    ok = ok && Step(c, "COMMIT");
    // A failed step skips the rest, COMMIT included; without this the connection's next BEGIN
    // would fail inside the open transaction.
    if (!ok)
      sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
  }

  bool Read(int client) override {
    Conn& c = Get(client);
    const std::string path = Base(client);
    std::size_t rows = 0;
    // One statement, its own read transaction, as the server's quick reads run it.
    const bool ok = Step(c,
                         "SELECT path, value FROM tree WHERE path = ?1 UNION ALL "
                         "SELECT path, value FROM tree WHERE path >= ?2 AND path < ?3 "
                         "ORDER BY path LIMIT ?4",
                         {path, path + "/", path + "0", "2001"}, &rows);
    return ok && rows == 6;
  }

 private:
  struct Conn {
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
  };

  // The reference stays valid after the lock is released, since std::map does not move its
  // elements when others are inserted.
  Conn& Get(int client) {
    std::lock_guard lock(mutex);
    Conn& c = connections[client];
    if (!c.db) {
      // NOMUTEX drops SQLite's own locking, which relies on one thread per client. Without
      // SQLITE_OPEN_CREATE the file has to exist, or this throws.
      if (sqlite3_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + file);
      }
      sqlite3_busy_timeout(c.db, 15000);
      sqlite3_exec(c.db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      sqlite3_exec(c.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    return c;
  }

  // Runs a statement to its end; the last parameter LIMIT is bound as a number.
  bool Step(Conn& c, const char* sql, const std::vector<std::string>& params = {},
            std::size_t* rows = nullptr) {
    // A reference into the map, so preparing fills the cached slot; after a failure it stays null
    // and the next call tries again.
    sqlite3_stmt*& stmt = c.statements[sql];
    if (!stmt &&
        sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      return false;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      if (rows && i + 1 == params.size())
        sqlite3_bind_int64(stmt, index, std::stoll(params[i]));
      else
        sqlite3_bind_text(stmt, index, params[i].data(), static_cast<int>(params[i].size()),
                          SQLITE_TRANSIENT);
    }
    int rc = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (rows)
        ++*rows;
    }
    // Makes the cached statement ready to run again and ends the read transaction of a lone
    // SELECT. The code from sqlite3_step, kept in rc, decides the result.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
  }

  std::string file;
  std::mutex mutex;
  std::mutex writer;
  std::map<int, Conn> connections;
};

// One PostgreSQL connection per client.
class PostgresAlone : public DatabaseAlone {
 public:
  explicit PostgresAlone(std::string url) : url(std::move(url)) {}
  ~PostgresAlone() override {
    for (auto& [client, c] : connections)
      PQfinish(c.conn);
  }

  void Prepare(int client) override {
    Conn& c = Get(client);
    Plain(c, "BEGIN");
    for (const char* key : playerKeys) {
      Run(c,
          "INSERT INTO tree(path, value) VALUES($1, $2) "
          "ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value",
          {Base(client) + "/" + key, "0"});
    }
    Plain(c, "COMMIT");
  }

  // No mutex here, unlike the SQLite write: the clients' transactions overlap and PostgreSQL
  // handles their locks.
  bool Write(int client, std::size_t value) override {
    Conn& c = Get(client);
    const std::string path = Base(client) + "/coins";
    bool ok = Plain(c, "BEGIN");
    ok = ok && Run(c, "DELETE FROM tree WHERE path = $1 OR (path >= $2 AND path < $3)",
                   {path, path + "/", path + "0"});
    for (const std::string& ancestor : {std::string("bench-alone"), Base(client)})
      ok = ok && Run(c, "DELETE FROM tree WHERE path = $1", {ancestor});
    ok = ok && Run(c,
                   "INSERT INTO tree(path, value) VALUES($1, $2) "
                   "ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value",
                   {path, std::to_string(value)});
    ok = ok && Plain(c, "COMMIT");
    if (!ok)
      Plain(c, "ROLLBACK");
    return ok;
  }

  bool Read(int client) override {
    Conn& c = Get(client);
    const std::string path = Base(client);
    int rows = 0;
    bool ok = Plain(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    ok = ok && Run(c,
                   "SELECT path, value FROM tree WHERE path = $1 OR "
                   "(path >= $2 AND path < $3) ORDER BY path LIMIT $4",
                   {path, path + "/", path + "0", "2001"}, &rows);
    ok = ok && Plain(c, "COMMIT");
    return ok && rows == 6;
  }

 private:
  struct Conn {
    PGconn* conn = nullptr;
    std::map<std::string, std::string> prepared;
  };

  Conn& Get(int client) {
    std::lock_guard lock(mutex);
    Conn& c = connections[client];
    if (!c.conn) {
      // Connects while holding the mutex, so clients connect one after another; calling Prepare
      // for each beforehand keeps that out of timed work.
      c.conn = PQconnectdb(url.c_str());
      if (PQstatus(c.conn) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(c.conn));
    }
    return c;
  }

  bool Plain(Conn& c, const char* sql) {
    PGresult* result = PQexec(c.conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
  }

  bool Run(Conn& c, const char* sql, const std::vector<std::string>& params, int* rows = nullptr) {
    auto named = c.prepared.find(sql);
    if (named == c.prepared.end()) {
      // Entries are never removed, so the size gives the next unused name: "b0", then "b1". A
      // failed prepare adds no entry and leaves its name free.
      const std::string name = "b" + std::to_string(c.prepared.size());
      PGresult* prepared =
          PQprepare(c.conn, name.c_str(), sql, static_cast<int>(params.size()), nullptr);
      const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
      PQclear(prepared);
      if (!ok)
        return false;
      named = c.prepared.emplace(sql, name).first;
    }
    // The pointers reach into params, which outlives the call. Values go as null-terminated text
    // and the server infers their types, so LIMIT needs no special case as in SQLite.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params)
      values.push_back(p.c_str());
    PGresult* result =
        PQexecPrepared(c.conn, named->second.c_str(), static_cast<int>(params.size()),
                       values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    // Has to come before PQclear frees the result. This sets the count, where the SQLite Step adds
    // to it.
    if (rows)
      *rows = PQntuples(result);
    PQclear(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

  std::string url;
  std::mutex mutex;
  std::map<int, Conn> connections;
};

}  // namespace

// Nothing is opened yet: a bad URL or file throws from a client's first call.
std::unique_ptr<DatabaseAlone> DatabaseAlone::Open(const std::string& sqliteFile,
                                                   const std::string& postgresUrl) {
  if (!postgresUrl.empty())
    return std::make_unique<PostgresAlone>(postgresUrl);
  return std::make_unique<SqliteAlone>(sqliteFile);
}

}  // namespace quarzel::server_bench
