#include "server/storage/postgres/postgres_store.h"

#include <libpq-fe.h>

#include <chrono>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/core/logger.h"
#include "server/storage/postgres/quick_reader.h"
#include "server/storage/postgres/tree_statements.h"
#include "server/storage/store_error.h"
#include "server/storage/tree_write_locks.h"

namespace quarzel::server {

// One database connection and the statements prepared on it under generated names, kept
// until the connection is reset (which forgets them on the server side too).
struct PostgresStore::Connection {
  PGconn* conn = nullptr;
  // Keyed by the statement's text, which is always a string literal.
  std::unordered_map<std::string_view, std::string> prepared;
  std::size_t names = 0;  // statements named so far on this session
  ~Connection() {
    if (conn)
      PQfinish(conn);
  }
};

namespace {

// A query parameter: text, or binary bytes (for file contents).
struct Param {
  std::string value;
  bool binary = false;
};

class Result {
 public:
  explicit Result(PGresult* result) : result(result) {}
  ~Result() { PQclear(result); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result(Result&& other) noexcept : result(other.result) { other.result = nullptr; }
  Result& operator=(Result&& other) noexcept {
    std::swap(result, other.result);
    return *this;
  }

  int Rows() const { return PQntuples(result); }
  std::string Text(int row, int column) const {
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
  }
  long long Affected() const {
    const char* text = PQcmdTuples(result);
    return text && *text ? std::stoll(text) : 0;
  }
  std::string SqlState() const {
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state ? state : "";
  }
  bool Ok() const {
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

 private:
  PGresult* result;
};

[[noreturn]] void Fail(PGconn* conn) {
  throw StoreError(std::string("postgresql: ") + PQerrorMessage(conn));
}

// A statement without parameters, sent as plain text (transaction control, schema).
void Exec(PGconn* conn, const char* sql) {
  const Result result(PQexec(conn, sql));
  if (!result.Ok())
    Fail(conn);
}

// A parameterised statement, prepared on its first use on this connection.
Result Run(PostgresStore::Connection& connection, const char* sql,
           const std::vector<Param>& params = {}, bool binaryResult = false,
           bool allowUniqueViolation = false) {
  PGconn* conn = connection.conn;
  auto named = connection.prepared.find(sql);
  if (named == connection.prepared.end()) {
    std::string name = "q" + std::to_string(connection.names++);
    const Result prepared(
        PQprepare(conn, name.c_str(), sql, static_cast<int>(params.size()), nullptr));
    if (!prepared.Ok())
      Fail(conn);
    named = connection.prepared.emplace(sql, std::move(name)).first;
  }
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  for (const Param& p : params) {
    values.push_back(p.value.data());
    lengths.push_back(static_cast<int>(p.value.size()));
    formats.push_back(p.binary ? 1 : 0);
  }
  Result result(PQexecPrepared(conn, named->second.c_str(), static_cast<int>(params.size()),
                               values.data(), lengths.data(), formats.data(),
                               binaryResult ? 1 : 0));
  if (!result.Ok()) {
    if (allowUniqueViolation && result.SqlState() == "23505")
      return result;
    Fail(conn);
  }
  return result;
}

// Takes the locks of TreeWriteLocks in their order, in one statement, until the
// transaction ends: overlapping delete-range + insert writes apply one after the other,
// others side by side. $1 the keys, $2 whether each is exclusive.
constexpr const char* lockForWrite =
    "SELECT count(CASE WHEN x THEN pg_advisory_xact_lock(k)::text"
    " ELSE pg_advisory_xact_lock_shared(k)::text END)"
    " FROM unnest($1::bigint[], $2::boolean[]) WITH ORDINALITY AS t(k, x, n)";

std::vector<Param> LockParams(const std::vector<TreeWriteLocks::Lock>& locks) {
  std::string keys = "{";
  std::string modes = "{";
  for (const TreeWriteLocks::Lock& lock : locks) {
    if (keys.size() > 1) {
      keys += ',';
      modes += ',';
    }
    keys += std::to_string(lock.key);
    modes += lock.exclusive ? 't' : 'f';
  }
  keys += '}';
  modes += '}';
  return {{std::move(keys)}, {std::move(modes)}};
}

// A text[] parameter: each element quoted, so that no character of it is read as syntax.
std::string ArrayLiteral(const std::vector<std::string>& items) {
  std::string text = "{";
  for (const std::string& item : items) {
    if (text.size() > 1)
      text += ',';
    text += '"';
    for (const char c : item) {
      if (c == '"' || c == '\\')
        text += '\\';
      text += c;
    }
    text += '"';
  }
  text += '}';
  return text;
}

// The statements of the display-name index. $1 of the first two a text[].
constexpr const char* selectNameHolders =
    "SELECT folded, uid FROM user_names WHERE folded = ANY($1::text[])";
constexpr const char* releaseNames = "DELETE FROM user_names WHERE uid = ANY($1::text[])";
constexpr const char* clearNames = "DELETE FROM user_names";
constexpr const char* insertName = "INSERT INTO user_names(folded, uid) VALUES($1, $2)";
// $1 "users/", $2 "users0"; LIKE tells letter case apart, and its '%' also spans '/'.
constexpr const char* selectNameRows =
    "SELECT path, value FROM tree WHERE path >= $1 AND path < $2 AND path LIKE 'users/%/username'";

std::vector<UserNameEntry> NameEntries(const Result& result) {
  std::vector<UserNameEntry> entries;
  entries.reserve(static_cast<std::size_t>(result.Rows()));
  for (int i = 0; i < result.Rows(); ++i)
    entries.push_back({result.Text(i, 0), result.Text(i, 1)});
  return entries;
}

std::vector<TreeRow> TreeRowsOf(const Result& result) {
  std::vector<TreeRow> rows;
  rows.reserve(static_cast<std::size_t>(result.Rows()));
  for (int i = 0; i < result.Rows(); ++i)
    rows.push_back({result.Text(i, 0), result.Text(i, 1)});
  return rows;
}

class PostgresRows : public RowTransaction {
 public:
  explicit PostgresRows(PostgresStore::Connection& conn) : conn(conn) {}

  std::vector<TreeRow> SelectSubtree(const std::string& path, std::size_t limit) override {
    std::vector<TreeRow> rows;
    const std::string most = std::to_string(limit);
    const Result result = path.empty() ? Run(conn, tree_statements::selectAll, {{most}})
                                       : Run(conn, tree_statements::selectSubtree,
                                             {{path}, {path + "/"}, {path + "0"}, {most}});
    rows.reserve(static_cast<std::size_t>(result.Rows()));
    for (int i = 0; i < result.Rows(); ++i)
      rows.push_back({result.Text(i, 0), result.Text(i, 1)});
    return rows;
  }
  void DeleteSubtree(const std::string& path) override {
    if (path.empty()) {
      Run(conn, "DELETE FROM tree");
      return;
    }
    Run(conn, "DELETE FROM tree WHERE path = $1 OR (path >= $2 AND path < $3)",
        {{path}, {path + "/"}, {path + "0"}});
  }
  void DeleteExact(const std::string& path) override {
    Run(conn, "DELETE FROM tree WHERE path = $1", {{path}});
  }
  void Upsert(const TreeRow& row) override {
    Run(conn,
        "INSERT INTO tree(path, value) VALUES($1, $2) "
        "ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value",
        {{row.path}, {row.value}});
  }
  std::optional<std::string> GetMeta(const std::string& key) override {
    const Result result = Run(conn, "SELECT value FROM meta WHERE key = $1", {{key}});
    if (result.Rows() == 0)
      return std::nullopt;
    return result.Text(0, 0);
  }
  void SetMeta(const std::string& key, const std::string& value) override {
    Run(conn,
        "INSERT INTO meta(key, value) VALUES($1, $2) "
        "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
        {{key}, {value}});
  }
  std::vector<UserNameEntry> UserNameHolders(const std::vector<std::string>& folded) override {
    return NameEntries(Run(conn, selectNameHolders, {{ArrayLiteral(folded)}}));
  }
  void ClearUserNames() override { Run(conn, clearNames); }
  void ReleaseUserNames(const std::vector<std::string>& uids) override {
    Run(conn, releaseNames, {{ArrayLiteral(uids)}});
  }
  void LockUserNames(const std::vector<std::string>& folded) override {
    if (!folded.empty())
      Run(conn, lockForWrite, LockParams(TreeWriteLocks::ForUserNames(folded)));
  }
  void InsertUserNames(const std::vector<UserNameEntry>& entries) override {
    for (const UserNameEntry& entry : entries)
      Run(conn, insertName, {{entry.folded}, {entry.uid}});
  }
  std::vector<TreeRow> SelectUserNameRows() override {
    return TreeRowsOf(Run(conn, selectNameRows, {{"users/"}, {"users0"}}));
  }

 private:
  PostgresStore::Connection& conn;
};

std::unique_ptr<PostgresStore::Connection> Connect(const std::string& url) {
  auto connection = std::make_unique<PostgresStore::Connection>();
  connection->conn = PQconnectdb(url.c_str());
  if (!connection->conn || PQstatus(connection->conn) != CONNECTION_OK) {
    // libpq's message names the host and the cause but never the password.
    throw StoreError(std::string("postgresql connect: ") +
                     (connection->conn ? PQerrorMessage(connection->conn) : "out of memory"));
  }
  Exec(connection->conn, "SET client_min_messages TO warning");
  return connection;
}

// Opens a dropped connection again (a database restart, a failover, a terminated backend);
// its prepared statements went with the old session.
void Reopen(PostgresStore::Connection& connection) {
  connection.prepared.clear();
  connection.names = 0;
  PQreset(connection.conn);
  if (PQstatus(connection.conn) != CONNECTION_OK)
    Fail(connection.conn);
  if (PQpipelineStatus(connection.conn) != PQ_PIPELINE_OFF &&
      PQexitPipelineMode(connection.conn) != 1)
    Fail(connection.conn);
  Exec(connection.conn, "SET client_min_messages TO warning");
}

void Begin(PostgresStore::Connection& connection, const char* sql) {
  const Result result(PQexec(connection.conn, sql));
  if (result.Ok())
    return;
  if (PQstatus(connection.conn) != CONNECTION_BAD)
    Fail(connection.conn);
  // Nothing was done in this transaction yet, so trying once more on a new session is safe.
  Reopen(connection);
  Exec(connection.conn, sql);
}

// A read transaction on a pooled connection, statement by statement.
template <typename Work>
void InReadTransaction(PostgresStore::Connection& connection, Work&& work) {
  Begin(connection, tree_statements::beginRead);
  try {
    work();
    Exec(connection.conn, "COMMIT");
  } catch (...) {
    PQclear(PQexec(connection.conn, "ROLLBACK"));
    throw;
  }
}

// One tree write in libpq's pipeline mode: its BEGIN, locks, deletes, inserts and COMMIT
// go to the database together and their answers come back together, one round trip where
// each statement took one. Only a statement whose answer the work needs (a read inside a
// write) waits for it; a long write is synced every `syncEvery` statements so that neither
// side's socket buffer fills while the other waits to write.
class PipelinedWrite : public RowTransaction {
 public:
  static constexpr std::size_t syncEvery = 256;

  explicit PipelinedWrite(PostgresStore::Connection& connection)
      : connection(connection), conn(connection.conn) {
    if (PQenterPipelineMode(conn) != 1)
      Fail(conn);
  }
  // Rolls back what was not committed and leaves pipeline mode; never throws.
  ~PipelinedWrite() override {
    if (PQstatus(conn) == CONNECTION_BAD)
      return;  // opened again before its next use
    try {
      if (!sent.empty())
        Sync();
    } catch (...) {
      // Already reported by the failure that got the write here.
    }
    if (PQexitPipelineMode(conn) != 1) {
      // Answers still owed that could not be taken: a new session is the clean state.
      connection.prepared.clear();
      connection.names = 0;
      PQreset(conn);
      return;
    }
    if (!committed)
      PQclear(PQexec(conn, "ROLLBACK"));
  }
  PipelinedWrite(const PipelinedWrite&) = delete;
  PipelinedWrite& operator=(const PipelinedWrite&) = delete;

  void Begin(const std::vector<TreeWriteLocks::Lock>& locks) {
    Send("BEGIN", {});
    sent.back().begin = true;
    Send(lockForWrite, LockParams(locks));
  }
  void Commit() {
    Send("COMMIT", {});
    Sync();
    committed = true;
  }
  // True once the database has answered the BEGIN: then the write may have taken effect
  // and is not to be sent again.
  bool Begun() const { return begun; }

  std::vector<TreeRow> SelectSubtree(const std::string& path, std::size_t limit) override {
    const std::string most = std::to_string(limit);
    if (path.empty())
      Send(tree_statements::selectAll, {{most}});
    else
      Send(tree_statements::selectSubtree, {{path}, {path + "/"}, {path + "0"}, {most}});
    const Result result = Sync();
    std::vector<TreeRow> rows;
    rows.reserve(static_cast<std::size_t>(result.Rows()));
    for (int i = 0; i < result.Rows(); ++i)
      rows.push_back({result.Text(i, 0), result.Text(i, 1)});
    return rows;
  }
  void DeleteSubtree(const std::string& path) override {
    if (path.empty())
      Send("DELETE FROM tree", {});
    else
      Send("DELETE FROM tree WHERE path = $1 OR (path >= $2 AND path < $3)",
           {{path}, {path + "/"}, {path + "0"}});
  }
  void DeleteExact(const std::string& path) override {
    Send("DELETE FROM tree WHERE path = $1", {{path}});
  }
  void Upsert(const TreeRow& row) override {
    Send(
        "INSERT INTO tree(path, value) VALUES($1, $2) "
        "ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value",
        {{row.path}, {row.value}});
  }
  std::optional<std::string> GetMeta(const std::string& key) override {
    Send("SELECT value FROM meta WHERE key = $1", {{key}});
    const Result result = Sync();
    if (result.Rows() == 0)
      return std::nullopt;
    return result.Text(0, 0);
  }
  void SetMeta(const std::string& key, const std::string& value) override {
    Send(
        "INSERT INTO meta(key, value) VALUES($1, $2) "
        "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
        {{key}, {value}});
  }
  std::vector<UserNameEntry> UserNameHolders(const std::vector<std::string>& folded) override {
    Send(selectNameHolders, {{ArrayLiteral(folded)}});
    return NameEntries(Sync());
  }
  void ClearUserNames() override { Send(clearNames, {}); }
  void ReleaseUserNames(const std::vector<std::string>& uids) override {
    Send(releaseNames, {{ArrayLiteral(uids)}});
  }
  // Taken after the tree's locks, which the write holds all of by now: whoever holds a name's
  // lock waits for nothing else but its commit, so no two writes wait on each other in a
  // circle.
  void LockUserNames(const std::vector<std::string>& folded) override {
    if (!folded.empty())
      Send(lockForWrite, LockParams(TreeWriteLocks::ForUserNames(folded)));
  }
  void InsertUserNames(const std::vector<UserNameEntry>& entries) override {
    for (const UserNameEntry& entry : entries)
      Send(insertName, {{entry.folded}, {entry.uid}});
  }
  std::vector<TreeRow> SelectUserNameRows() override {
    Send(selectNameRows, {{"users/"}, {"users0"}});
    return TreeRowsOf(Sync());
  }

 private:
  struct Sent {
    const char* preparing = nullptr;  // the text of a statement being prepared
    bool begin = false;
  };

  // Queues `sql` (prepared on its first use on this session) with `params`.
  void Send(const char* sql, const std::vector<Param>& params) {
    auto named = connection.prepared.find(sql);
    if (named == connection.prepared.end()) {
      std::string name = "q" + std::to_string(connection.names++);
      if (PQsendPrepare(conn, name.c_str(), sql, static_cast<int>(params.size()), nullptr) != 1)
        Fail(conn);
      sent.push_back({sql, false});
      named = connection.prepared.emplace(sql, std::move(name)).first;
    }
    values.clear();
    lengths.clear();
    for (const Param& p : params) {
      values.push_back(p.value.data());
      lengths.push_back(static_cast<int>(p.value.size()));
    }
    if (PQsendQueryPrepared(conn, named->second.c_str(), static_cast<int>(params.size()),
                            values.data(), lengths.data(), nullptr, 0) != 1) {
      Fail(conn);
    }
    sent.push_back({});
    if (sent.size() >= syncEvery)
      Sync();
  }

  // Sends what is queued and takes in every answer; the last statement's result. Throws
  // StoreError with the first statement's error (the database skips those after it).
  Result Sync() {
    std::vector<Sent> answering;
    answering.swap(sent);
    if (PQpipelineSync(conn) != 1)
      Fail(conn);
    std::string error;
    Result last(nullptr);
    bool broken = false;
    for (const Sent& s : answering) {
      PGresult* answer = broken ? nullptr : PQgetResult(conn);
      if (!answer) {
        broken = true;  // the connection went: what was not answered did not happen
        if (s.preparing)
          connection.prepared.erase(s.preparing);
        continue;
      }
      // Each statement's results end with a null.
      while (PGresult* more = PQgetResult(conn))
        PQclear(more);
      Result result(answer);
      const ExecStatusType status = PQresultStatus(answer);
      if (result.Ok()) {
        begun = begun || s.begin;
      } else {
        if (s.preparing)
          connection.prepared.erase(s.preparing);
        if (error.empty() && status != PGRES_PIPELINE_ABORTED)
          error = PQresultErrorMessage(answer);
      }
      last = std::move(result);
    }
    if (!broken) {
      const Result synced(PQgetResult(conn));
      broken = PQstatus(conn) == CONNECTION_BAD;
    }
    if (error.empty() && (broken || PQstatus(conn) == CONNECTION_BAD))
      error = PQerrorMessage(conn);
    if (!error.empty())
      throw StoreError("postgresql: " + error);
    return last;
  }

  PostgresStore::Connection& connection;
  PGconn* conn;
  std::vector<Sent> sent;  // queued, their answers not taken yet
  std::vector<const char*> values;
  std::vector<int> lengths;
  bool begun = false;
  bool committed = false;
};

}  // namespace

PostgresStore::PostgresStore(const std::string& url, const StoreOptions& options)
    : Store(options), url(url), quickConnections(options.quickConnections) {
  auto first = Connect(url);
  Exec(first->conn, "SELECT pg_advisory_lock(7715042)");
  Exec(first->conn,
       "CREATE TABLE IF NOT EXISTS tree(path TEXT COLLATE \"C\" PRIMARY KEY, value TEXT NOT NULL)");
  Exec(first->conn, "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  Exec(first->conn,
       "CREATE TABLE IF NOT EXISTS accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL,"
       " email_key TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, created_at BIGINT NOT NULL)");
  Exec(first->conn,
       "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY,"
       " uid TEXT NOT NULL REFERENCES accounts(uid), expires_at BIGINT NOT NULL)");
  Exec(first->conn,
       "CREATE TABLE IF NOT EXISTS files(path TEXT PRIMARY KEY, content_type TEXT NOT NULL,"
       " content BYTEA NOT NULL)");
  // Folded display name → the one account holding it, compared byte by byte as folded. A
  // name is a player's free text of any length, more than a B-tree key holds, so its
  // uniqueness is an exclusion on a hash index (which keeps only the hash, and compares the
  // names themselves where two hashes meet).
  Exec(first->conn,
       "CREATE TABLE IF NOT EXISTS user_names(folded TEXT COLLATE \"C\" NOT NULL,"
       " uid TEXT NOT NULL UNIQUE, EXCLUDE USING hash (folded WITH =))");
  // Every way a session stops being valid outside a sign-out of this process (an expiry
  // purge, another process's sign-out, an operator emptying or editing the table) tells
  // every listening server, which then drops it from its cache.
  Exec(first->conn,
       "CREATE OR REPLACE FUNCTION quarzel_sessions_gone() RETURNS trigger LANGUAGE plpgsql AS $$"
       " BEGIN"
       "  IF (SELECT count(*) FROM gone) > 64 THEN"
       "   PERFORM pg_notify('quarzel_sessions', '*');"
       "  ELSE"
       "   PERFORM pg_notify('quarzel_sessions', token_hash) FROM gone;"
       "  END IF;"
       "  RETURN NULL;"
       " END $$");
  Exec(first->conn,
       "CREATE OR REPLACE FUNCTION quarzel_sessions_emptied() RETURNS trigger LANGUAGE plpgsql"
       " AS $$ BEGIN PERFORM pg_notify('quarzel_sessions', '*'); RETURN NULL; END $$");
  Exec(first->conn,
       "BEGIN;"
       "DROP TRIGGER IF EXISTS quarzel_sessions_deleted ON sessions;"
       "DROP TRIGGER IF EXISTS quarzel_sessions_changed ON sessions;"
       "DROP TRIGGER IF EXISTS quarzel_sessions_emptied ON sessions;"
       "CREATE TRIGGER quarzel_sessions_deleted AFTER DELETE ON sessions"
       " REFERENCING OLD TABLE AS gone FOR EACH STATEMENT EXECUTE FUNCTION quarzel_sessions_gone();"
       "CREATE TRIGGER quarzel_sessions_changed AFTER UPDATE ON sessions"
       " REFERENCING OLD TABLE AS gone FOR EACH STATEMENT EXECUTE FUNCTION quarzel_sessions_gone();"
       "CREATE TRIGGER quarzel_sessions_emptied AFTER TRUNCATE ON sessions"
       " FOR EACH STATEMENT EXECUTE FUNCTION quarzel_sessions_emptied();"
       "COMMIT");
  Exec(first->conn, "SELECT pg_advisory_unlock(7715042)");
  pool.Add(std::move(first));
  for (int i = 1; i < std::max(options.connections, 1); ++i)
    pool.Add(Connect(url));
  for (int i = 0; i < std::max(options.scanConnections, 1); ++i)
    scanPool.Add(Connect(url));
  IndexUserNamesIfNew();
  feed = std::make_unique<SessionFeed>(url, sessions);
}

PostgresStore::~PostgresStore() {
  feed.reset();
  pool.Clear();
  scanPool.Clear();
}

std::unique_ptr<QuickReader> PostgresStore::MakeQuickReader(boost::asio::io_context& loop) {
  if (quickConnections <= 0)
    return nullptr;
  return std::make_unique<PostgresQuickReader>(loop, url, quickConnections);
}

ConnectionPool<PostgresStore::Connection>::Lease PostgresStore::Take(
    ConnectionPool<Connection>& from) {
  auto lease = from.Acquire();
  if (PQstatus(lease->conn) == CONNECTION_BAD)
    Reopen(*lease);
  return lease;
}

void PostgresStore::RunRead(const std::function<void(RowTransaction&)>& work) {
  auto lease = Take(pool);
  PostgresRows rows(*lease);
  InReadTransaction(*lease, [&] { work(rows); });
}

void PostgresStore::RunWrite(const std::vector<TreePath>& paths,
                             const std::function<void(RowTransaction&)>& work) {
  const std::vector<TreeWriteLocks::Lock> locks = TreeWriteLocks::For(paths);
  auto lease = Take(pool);
  for (int attempt = 0;; ++attempt) {
    bool begun = false;
    try {
      PipelinedWrite write(*lease);
      write.Begin(locks);
      try {
        work(write);
        write.Commit();
        return;
      } catch (...) {
        begun = write.Begun();
        throw;
      }
    } catch (const StoreError&) {
      // A session the database dropped before the BEGIN was answered did nothing of the
      // write, so it goes once more on a new one.
      if (attempt > 0 || begun || PQstatus(lease->conn) != CONNECTION_BAD)
        throw;
    }
    Reopen(*lease);
  }
}

// A cursor in one snapshot, fetched a batch at a time, so that neither the database's
// answer nor this process ever holds the whole subtree.
void PostgresStore::RunScan(const std::string& pathText, std::size_t batchRows,
                            const RowSink& sink) {
  auto lease = Take(scanPool);
  InReadTransaction(*lease, [&] {
    PGconn* conn = lease->conn;
    const std::string low = pathText + "/";
    const std::string high = pathText + "0";
    const char* values[] = {pathText.c_str(), low.c_str(), high.c_str()};
    const Result declared(pathText.empty()
                              ? PQexec(conn,
                                       "DECLARE quarzel_scan NO SCROLL CURSOR FOR"
                                       " SELECT path, value FROM tree ORDER BY path")
                              : PQexecParams(conn,
                                             "DECLARE quarzel_scan NO SCROLL CURSOR FOR"
                                             " SELECT path, value FROM tree WHERE path = $1 OR"
                                             " (path >= $2 AND path < $3) ORDER BY path",
                                             3, nullptr, values, nullptr, nullptr, 0));
    if (!declared.Ok())
      Fail(conn);
    const std::string fetch = "FETCH " + std::to_string(batchRows) + " FROM quarzel_scan";
    std::vector<TreeRow> batch;
    while (true) {
      const Result result(PQexec(conn, fetch.c_str()));
      if (!result.Ok())
        Fail(conn);
      batch.clear();
      for (int i = 0; i < result.Rows(); ++i)
        batch.push_back({result.Text(i, 0), result.Text(i, 1)});
      if (batch.empty() || !sink(batch) || batch.size() < batchRows)
        break;
    }
    Exec(conn, "CLOSE quarzel_scan");
  });
}

bool PostgresStore::CreateAccount(const AccountRecord& account) {
  auto lease = Take(pool);
  const Result result = Run(*lease,
                            "INSERT INTO accounts(uid, email, email_key, password_hash, created_at)"
                            " VALUES($1, $2, $3, $4, $5)",
                            {{account.uid},
                             {account.email},
                             {account.emailKey},
                             {account.passwordHash},
                             {std::to_string(account.createdAt)}},
                            false, true);
  return result.SqlState() != "23505";
}

std::optional<AccountRecord> PostgresStore::FindAccountByEmail(const std::string& emailKey) {
  auto lease = Take(pool);
  const Result result = Run(*lease,
                            "SELECT uid, email, email_key, password_hash, created_at FROM accounts"
                            " WHERE email_key = $1",
                            {{emailKey}});
  if (result.Rows() == 0)
    return std::nullopt;
  return AccountRecord{result.Text(0, 0), result.Text(0, 1), result.Text(0, 2), result.Text(0, 3),
                       std::stoll(result.Text(0, 4))};
}

void PostgresStore::CreateSession(const std::string& tokenHash, const std::string& uid,
                                  std::int64_t expiresAt) {
  auto lease = Take(pool);
  Run(*lease, "INSERT INTO sessions(token_hash, uid, expires_at) VALUES($1, $2, $3)",
      {{tokenHash}, {uid}, {std::to_string(expiresAt)}});
}

std::optional<SessionRecord> PostgresStore::LoadSession(const std::string& tokenHash,
                                                        std::int64_t now) {
  auto lease = Take(pool);
  const Result result =
      Run(*lease, "SELECT uid, expires_at FROM sessions WHERE token_hash = $1 AND expires_at > $2",
          {{tokenHash}, {std::to_string(now)}});
  if (result.Rows() == 0)
    return std::nullopt;
  return SessionRecord{result.Text(0, 0), std::stoll(result.Text(0, 1))};
}

void PostgresStore::RemoveSession(const std::string& tokenHash) {
  if (feed)
    feed->Expect(tokenHash);
  long long removed = 0;
  int listeners = 0;
  {
    auto lease = Take(pool);
    removed = Run(*lease, "DELETE FROM sessions WHERE token_hash = $1", {{tokenHash}}).Affected();
    if (removed > 0 && feed) {
      const Result counted = Run(*lease,
                                 "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                 "current_database() AND application_name = $1",
                                 {{SessionFeed::listenerName}});
      listeners = counted.Rows() > 0 ? std::stoi(counted.Text(0, 0)) : 0;
    }
  }
  // Answered once every server process listening at the commit (this one included) has
  // dropped the session from its cache and said so, so that none answers it again.
  if (!feed)
    return;
  const std::chrono::milliseconds wait(removed > 0 ? 1000 : 0);
  if (!feed->Await(tokenHash, listeners, wait) && removed > 0)
    Logger::Log("warn", "session_notice_late", {{"listeners", listeners}});
}

bool PostgresStore::RevocationsCaughtUp() {
  return feed && (feed->CatchUpIfFree() || feed->CatchUp());
}

bool PostgresStore::RevocationsCaughtUpNow() {
  return feed && feed->CatchUpIfFree();
}

void PostgresStore::DeleteExpiredSessions(std::int64_t now) {
  auto lease = Take(pool);
  Run(*lease, "DELETE FROM sessions WHERE expires_at <= $1", {{std::to_string(now)}});
}

void PostgresStore::PutFile(const std::string& path, const StoredFile& file) {
  auto lease = Take(pool);
  Run(*lease,
      "INSERT INTO files(path, content_type, content) VALUES($1, $2, $3) ON CONFLICT (path) DO "
      "UPDATE SET content_type = EXCLUDED.content_type, content = EXCLUDED.content",
      {{path}, {file.contentType}, {file.bytes, true}});
}

std::optional<StoredFile> PostgresStore::GetFile(const std::string& path) {
  auto lease = Take(pool);
  const Result result =
      Run(*lease, "SELECT content_type, content FROM files WHERE path = $1", {{path}}, true);
  if (result.Rows() == 0)
    return std::nullopt;
  return StoredFile{result.Text(0, 0), result.Text(0, 1)};
}

void PostgresStore::Ping() {
  auto lease = Take(pool);
  Run(*lease, "SELECT 1");
}

void PostgresStore::Close() {
  feed.reset();
  pool.Clear();
  scanPool.Clear();
}

}  // namespace quarzel::server
