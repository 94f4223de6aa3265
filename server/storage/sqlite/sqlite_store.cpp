#include "server/storage/sqlite/sqlite_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "server/storage/store_error.h"

namespace quarzel::server {

// One database connection and the statements prepared on it, kept for its whole life:
// preparing anew on every use cost more than most of the statements themselves.
struct SqliteStore::Connection {
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  sqlite3* db = nullptr;
  // Keyed by the statement's text, which is always a string literal.
  std::unordered_map<std::string_view, Cached> statements;

  ~Connection() {
    for (auto& [sql, cached] : statements)
      sqlite3_finalize(cached.stmt);
    if (db)
      sqlite3_close_v2(db);
  }
};

namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StoreError("sqlite " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw StoreError(std::string("sqlite: ") + text + " in " + sql);
  }
}

// One use of a statement, bound by position and stepped row by row. The statement comes
// from the connection's cache and goes back to it reset; only when the same text is already
// in use on this connection (a nested use) is a second one prepared and dropped after.
class Statement {
 public:
  Statement(SqliteStore::Connection& connection, const char* sql) : db(connection.db) {
    SqliteStore::Connection::Cached& cached = connection.statements[sql];
    if (!cached.inUse) {
      if (!cached.stmt && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &cached.stmt,
                                             nullptr) != SQLITE_OK) {
        Fail(db, "prepare");
      }
      cached.inUse = true;
      stmt = cached.stmt;
      owner = &cached;
      return;
    }
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      Fail(db, "prepare");
  }
  Statement(Statement&& other) noexcept : db(other.db), stmt(other.stmt), owner(other.owner) {
    other.stmt = nullptr;
    other.owner = nullptr;
  }
  ~Statement() {
    if (!stmt)
      return;
    if (!owner) {
      sqlite3_finalize(stmt);
      return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    owner->inUse = false;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  Statement& Bind(int index, const std::string& text) {
    if (sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
      Fail(db, "bind");
    }
    return *this;
  }
  Statement& BindBlob(int index, const std::string& bytes) {
    if (sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
      Fail(db, "bind");
    }
    return *this;
  }
  Statement& Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt, index, value) != SQLITE_OK)
      Fail(db, "bind");
    return *this;
  }
  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
      return true;
    if (rc == SQLITE_DONE)
      return false;
    Fail(db, "step");
  }
  int StepWithConstraint() {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
      return rc;
    if (rc == SQLITE_CONSTRAINT)
      return rc;
    Fail(db, "step");
  }
  std::string Text(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }

 private:
  sqlite3* db;
  sqlite3_stmt* stmt = nullptr;
  SqliteStore::Connection::Cached* owner = nullptr;
};

// The rows of a subtree in path order; the last parameter (1 for the root, else 4) is
// the most rows to return. The node and the rows below it are two walks of the primary key
// merged in order: written as one condition with OR, SQLite would gather and sort the whole
// subtree before handing out its first row, however few rows were asked for.
Statement Select(SqliteStore::Connection& db, const std::string& path) {
  if (path.empty())
    return Statement(db, "SELECT path, value FROM tree ORDER BY path LIMIT ?1");
  Statement st(db,
               "SELECT path, value FROM tree WHERE path = ?1 UNION ALL "
               "SELECT path, value FROM tree WHERE path >= ?2 AND path < ?3 "
               "ORDER BY path LIMIT ?4");
  st.Bind(1, path).Bind(2, path + "/").Bind(3, path + "0");
  return st;
}

class SqliteRows : public RowTransaction {
 public:
  explicit SqliteRows(SqliteStore::Connection& db) : db(db) {}

  std::vector<TreeRow> SelectSubtree(const std::string& path, std::size_t limit) override {
    std::vector<TreeRow> rows;
    Statement st = Select(db, path);
    st.Bind(path.empty() ? 1 : 4, static_cast<std::int64_t>(limit));
    while (st.Step())
      rows.push_back({st.Text(0), st.Text(1)});
    return rows;
  }
  void DeleteSubtree(const std::string& path) override {
    if (path.empty()) {
      Statement(db, "DELETE FROM tree").Step();
      return;
    }
    Statement st(db, "DELETE FROM tree WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
    st.Bind(1, path).Bind(2, path + "/").Bind(3, path + "0").Step();
  }
  void DeleteExact(const std::string& path) override {
    Statement(db, "DELETE FROM tree WHERE path = ?1").Bind(1, path).Step();
  }
  void Upsert(const TreeRow& row) override {
    Statement(db, "INSERT OR REPLACE INTO tree(path, value) VALUES(?1, ?2)")
        .Bind(1, row.path)
        .Bind(2, row.value)
        .Step();
  }
  std::optional<std::string> GetMeta(const std::string& key) override {
    Statement st(db, "SELECT value FROM meta WHERE key = ?1");
    st.Bind(1, key);
    if (!st.Step())
      return std::nullopt;
    return st.Text(0);
  }
  void SetMeta(const std::string& key, const std::string& value) override {
    Statement(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)")
        .Bind(1, key)
        .Bind(2, value)
        .Step();
  }
  std::vector<UserNameEntry> UserNameHolders(const std::vector<std::string>& folded) override {
    std::vector<UserNameEntry> held;
    for (const std::string& name : folded) {
      Statement st(db, "SELECT uid FROM user_names WHERE folded = ?1");
      st.Bind(1, name);
      if (st.Step())
        held.push_back({name, st.Text(0)});
    }
    return held;
  }
  void ClearUserNames() override { Statement(db, "DELETE FROM user_names").Step(); }
  void ReleaseUserNames(const std::vector<std::string>& uids) override {
    for (const std::string& uid : uids)
      Statement(db, "DELETE FROM user_names WHERE uid = ?1").Bind(1, uid).Step();
  }
  void InsertUserNames(const std::vector<UserNameEntry>& entries) override {
    for (const UserNameEntry& entry : entries) {
      Statement(db, "INSERT INTO user_names(folded, uid) VALUES(?1, ?2)")
          .Bind(1, entry.folded)
          .Bind(2, entry.uid)
          .Step();
    }
  }
  std::vector<TreeRow> SelectUserNameRows() override {
    // GLOB, unlike LIKE, tells letter case apart; its '*' also spans '/', which the caller
    // sorts out.
    std::vector<TreeRow> rows;
    Statement st(db,
                 "SELECT path, value FROM tree WHERE path >= 'users/' AND path < 'users0' "
                 "AND path GLOB 'users/*/username'");
    while (st.Step())
      rows.push_back({st.Text(0), st.Text(1)});
    return rows;
  }

 private:
  SqliteStore::Connection& db;
};

// How long a quick read's connection lets SQLite wait for a lock before the read is
// handed to a worker instead (in WAL mode readers almost never wait at all).
constexpr int quickBusyMilliseconds = 10;

std::unique_ptr<SqliteStore::Connection> Open(const std::string& file) {
  auto connection = std::make_unique<SqliteStore::Connection>();
  const int rc =
      sqlite3_open_v2(file.c_str(), &connection->db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK)
    Fail(connection->db, "open " + file);
  sqlite3_busy_timeout(connection->db, 15000);
  Exec(connection->db, "PRAGMA journal_mode=WAL");
  Exec(connection->db, "PRAGMA synchronous=FULL");
  Exec(connection->db, "PRAGMA foreign_keys=ON");
  return connection;
}

template <typename Work>
void InTransaction(SqliteStore::Connection& connection, const char* begin, Work&& work) {
  Statement(connection, begin).Step();
  try {
    work();
    Statement(connection, "COMMIT").Step();
  } catch (...) {
    sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace

SqliteStore::SqliteStore(const std::string& directory, const StoreOptions& options)
    : Store(options) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec)
    throw StoreError("cannot create data folder " + directory + ": " + ec.message());
  const std::string file = (std::filesystem::path(directory) / "quarzel.sqlite3").string();
  auto first = Open(file);
  Exec(first->db,
       "CREATE TABLE IF NOT EXISTS tree(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
       "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "CREATE TABLE IF NOT EXISTS accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL,"
       " email_key TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, created_at INTEGER NOT NULL);"
       "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY,"
       " uid TEXT NOT NULL REFERENCES accounts(uid), expires_at INTEGER NOT NULL);"
       "CREATE TABLE IF NOT EXISTS files(path TEXT PRIMARY KEY, content_type TEXT NOT NULL,"
       " content BLOB NOT NULL);"
       "CREATE TABLE IF NOT EXISTS user_names(folded TEXT PRIMARY KEY, uid TEXT NOT NULL UNIQUE)"
       " WITHOUT ROWID;");
  pool.Add(std::move(first));
  for (int i = 1; i < std::max(options.connections, 1); ++i)
    pool.Add(Open(file));
  for (int i = 0; i < std::max(options.scanConnections, 1); ++i)
    scanPool.Add(Open(file));
  quickReads = options.quickConnections > 0;
  for (int i = 0; i < options.quickConnections; ++i) {
    auto quick = Open(file);
    sqlite3_busy_timeout(quick->db, quickBusyMilliseconds);
    quickPool.Add(std::move(quick));
  }
  IndexUserNamesIfNew();
}

SqliteStore::~SqliteStore() {
  pool.Clear();
  scanPool.Clear();
  quickPool.Clear();
}

void SqliteStore::RunRead(const std::function<void(RowTransaction&)>& work) {
  auto lease = pool.Acquire();
  SqliteRows rows(*lease);
  InTransaction(*lease, "BEGIN", [&] { work(rows); });
}

// A read in WAL mode takes no lock a writer holds, so it runs on the caller's thread at once;
// only a rare wait (a checkpoint resetting the log, a file error) sends it to a worker. The
// statement alone is its read transaction: an explicit BEGIN and COMMIT around it would cost
// two more steps and see the same snapshot.
bool SqliteStore::RunQuickSelect(const std::string& pathText, std::size_t limit,
                                 std::vector<TreeRow>& rows) {
  std::optional<ConnectionPool<Connection>::Lease> lease = quickPool.TryAcquire();
  if (!lease)
    return false;
  try {
    rows = SqliteRows(**lease).SelectSubtree(pathText, limit);
    return true;
  } catch (const StoreError&) {
    return false;
  }
}

// SQLite runs one write transaction at a time, which orders every pair of writes; a group
// applies its writes in the order they queued. The first caller to find no group running
// runs the queue; the others wait for it to say how theirs went. Writers of this process
// queue here rather than in SQLite's busy handler, which sleeps.
void SqliteStore::RunWrite(const std::vector<TreePath>&,
                           const std::function<void(RowTransaction&)>& work) {
  PendingWrite mine;
  mine.work = &work;
  std::unique_lock lock(queueMutex);
  queue.push_back(&mine);
  queueChanged.wait(lock, [&] { return mine.done || !committing; });
  if (!mine.done) {
    committing = true;
    std::vector<PendingWrite*> group;
    group.swap(queue);
    lock.unlock();
    CommitGroup(group);
    lock.lock();
    for (PendingWrite* write : group)
      write->done = true;
    committing = false;
    lock.unlock();
    queueChanged.notify_all();
  } else {
    lock.unlock();
  }
  if (mine.error)
    std::rethrow_exception(mine.error);
}

void SqliteStore::CommitGroup(const std::vector<PendingWrite*>& group) {
  const auto failAll = [](const std::vector<PendingWrite*>& writes) {
    for (PendingWrite* write : writes)
      write->error = std::current_exception();
  };
  std::vector<PendingWrite*> remaining = group;
  try {
    std::lock_guard one(writer);
    auto lease = pool.Acquire();
    SqliteRows rows(*lease);
    sqlite3* db = lease->db;
    while (!remaining.empty()) {
      {
        std::lock_guard count(queueMutex);
        ++counts.groups;
        counts.writes += remaining.size();
      }
      try {
        Statement(*lease, "BEGIN IMMEDIATE").Step();
      } catch (...) {
        failAll(remaining);
        return;
      }
      std::vector<PendingWrite*> applied;
      std::vector<PendingWrite*> again;  // to run in a new transaction: this one was lost
      for (std::size_t i = 0; i < remaining.size(); ++i) {
        PendingWrite* write = remaining[i];
        try {
          Statement(*lease, "SAVEPOINT tree_write").Step();
          (*write->work)(rows);
          Statement(*lease, "RELEASE tree_write").Step();
          applied.push_back(write);
          continue;
        } catch (...) {
          write->error = std::current_exception();
        }
        // Some errors (a full disk, RAISE(ROLLBACK)) end the whole transaction and with it
        // the writes applied so far; those and the rest go again without the failed one.
        const bool lost = sqlite3_get_autocommit(db) != 0 ||
                          sqlite3_exec(db, "ROLLBACK TO tree_write; RELEASE tree_write", nullptr,
                                       nullptr, nullptr) != SQLITE_OK;
        if (lost) {
          sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
          again = applied;
          again.insert(again.end(), remaining.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       remaining.end());
          break;
        }
      }
      if (!again.empty() || sqlite3_get_autocommit(db) != 0) {
        remaining = std::move(again);
        continue;
      }
      try {
        Statement(*lease, "COMMIT").Step();
      } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        failAll(applied);
      }
      return;
    }
  } catch (...) {
    // No connection or statement to start with: nothing of the group was written.
    failAll(remaining);
  }
}

SqliteStore::WriteGroupCounts SqliteStore::WriteGroups() const {
  std::lock_guard lock(queueMutex);
  WriteGroupCounts now = counts;
  now.waiting = queue.size();
  return now;
}

// One read transaction for the whole scan: the rows are one snapshot, however long the
// sink takes with them (WAL lets writers go on meanwhile).
void SqliteStore::RunScan(const std::string& pathText, std::size_t batchRows, const RowSink& sink) {
  auto lease = scanPool.Acquire();
  InTransaction(*lease, "BEGIN", [&] {
    Statement st = Select(*lease, pathText);
    st.Bind(pathText.empty() ? 1 : 4, static_cast<std::int64_t>(RowTransaction::allRows));
    std::vector<TreeRow> batch;
    batch.reserve(batchRows);
    while (st.Step()) {
      batch.push_back({st.Text(0), st.Text(1)});
      if (batch.size() >= batchRows) {
        if (!sink(batch))
          return;
        batch.clear();
      }
    }
    if (!batch.empty())
      sink(batch);
  });
}

bool SqliteStore::CreateAccount(const AccountRecord& account) {
  std::lock_guard one(writer);
  auto lease = pool.Acquire();
  Statement st(*lease,
               "INSERT INTO accounts(uid, email, email_key, password_hash, created_at) "
               "VALUES(?1, ?2, ?3, ?4, ?5)");
  st.Bind(1, account.uid)
      .Bind(2, account.email)
      .Bind(3, account.emailKey)
      .Bind(4, account.passwordHash)
      .Bind(5, account.createdAt);
  return st.StepWithConstraint() != SQLITE_CONSTRAINT;
}

std::optional<AccountRecord> SqliteStore::FindAccountByEmail(const std::string& emailKey) {
  auto lease = pool.Acquire();
  Statement st(*lease,
               "SELECT uid, email, email_key, password_hash, created_at FROM accounts "
               "WHERE email_key = ?1");
  st.Bind(1, emailKey);
  if (!st.Step())
    return std::nullopt;
  return AccountRecord{st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Int(4)};
}

void SqliteStore::CreateSession(const std::string& tokenHash, const std::string& uid,
                                std::int64_t expiresAt) {
  std::lock_guard one(writer);
  auto lease = pool.Acquire();
  Statement(*lease, "INSERT INTO sessions(token_hash, uid, expires_at) VALUES(?1, ?2, ?3)")
      .Bind(1, tokenHash)
      .Bind(2, uid)
      .Bind(3, expiresAt)
      .Step();
}

std::optional<SessionRecord> SqliteStore::LoadSession(const std::string& tokenHash,
                                                      std::int64_t now) {
  auto lease = pool.Acquire();
  Statement st(*lease,
               "SELECT uid, expires_at FROM sessions WHERE token_hash = ?1 AND expires_at > ?2");
  st.Bind(1, tokenHash).Bind(2, now);
  if (!st.Step())
    return std::nullopt;
  return SessionRecord{st.Text(0), st.Int(1)};
}

void SqliteStore::RemoveSession(const std::string& tokenHash) {
  std::lock_guard one(writer);
  auto lease = pool.Acquire();
  Statement(*lease, "DELETE FROM sessions WHERE token_hash = ?1").Bind(1, tokenHash).Step();
}

void SqliteStore::DeleteExpiredSessions(std::int64_t now) {
  std::lock_guard one(writer);
  auto lease = pool.Acquire();
  Statement(*lease, "DELETE FROM sessions WHERE expires_at <= ?1").Bind(1, now).Step();
}

void SqliteStore::PutFile(const std::string& path, const StoredFile& file) {
  std::lock_guard one(writer);
  auto lease = pool.Acquire();
  Statement(*lease, "INSERT OR REPLACE INTO files(path, content_type, content) VALUES(?1, ?2, ?3)")
      .Bind(1, path)
      .Bind(2, file.contentType)
      .BindBlob(3, file.bytes)
      .Step();
}

std::optional<StoredFile> SqliteStore::GetFile(const std::string& path) {
  auto lease = pool.Acquire();
  Statement st(*lease, "SELECT content_type, content FROM files WHERE path = ?1");
  st.Bind(1, path);
  if (!st.Step())
    return std::nullopt;
  return StoredFile{st.Text(0), st.Text(1)};
}

void SqliteStore::Ping() {
  auto lease = pool.Acquire();
  Statement(*lease, "SELECT 1").Step();
}

void SqliteStore::Close() {
  pool.Clear();
  scanPool.Clear();
  quickPool.Clear();
}

}  // namespace quarzel::server
