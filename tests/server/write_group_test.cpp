// Tree writes that the store sends or commits together (SQLite's grouped commits,
// PostgreSQL's pipelined statements): a write the database refuses fails alone with the
// database's own error and undoes only itself; the others commit.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "server/storage/sqlite/sqlite_store.h"
#include "server/storage/store_error.h"
#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

constexpr const char* refusal = "refused by the test";

// A program of its own on the SQLite file, as an operator's shell would be.
class SqliteOnTheSide {
 public:
  explicit SqliteOnTheSide(const std::string& dataDir) {
    const std::string file = (std::filesystem::path(dataDir) / "quarzel.sqlite3").string();
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 15000);
  }
  ~SqliteOnTheSide() { sqlite3_close(db); }
  SqliteOnTheSide(const SqliteOnTheSide&) = delete;
  SqliteOnTheSide& operator=(const SqliteOnTheSide&) = delete;
  // The error text, empty on success.
  std::string Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
      return "";
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    return text;
  }

 private:
  sqlite3* db = nullptr;
};

class WriteGroup : public StoreTest {
 protected:
  // From now on the database refuses to store a row whose path ends in "refused".
  void RefuseRowsEndingInRefused(const char* sqliteRaise = "ABORT") {
    if (GetParam() == Backend::Sqlite) {
      SqliteOnTheSide side(dataDir);
      ASSERT_EQ(side.Exec("DROP TRIGGER IF EXISTS refuse_row;"
                          "CREATE TRIGGER refuse_row BEFORE INSERT ON tree"
                          " WHEN NEW.path LIKE '%refused' BEGIN SELECT RAISE(" +
                          std::string(sqliteRaise) + ", '" + refusal + "'); END"),
                "");
      return;
    }
    ASSERT_EQ(SqlOnTheSide(databaseUrl,
                           std::string("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger"
                                       " LANGUAGE plpgsql AS $$ BEGIN IF NEW.path LIKE '%refused'"
                                       " THEN RAISE EXCEPTION '") +
                               refusal +
                               "'; END IF; RETURN NEW; END $$;"
                               "CREATE TRIGGER refuse_row BEFORE INSERT OR UPDATE ON tree"
                               " FOR EACH ROW EXECUTE FUNCTION refuse_row()"),
              "");
  }
};

TreePath P(const std::string& text) {
  return PathOf(text);
}

// Many writers at once, every fifth write refused: each refused one reports the database's
// error and leaves what was there before it; every other write is kept.
TEST_P(WriteGroup, ARefusedWriteFailsAloneAmongConcurrentWrites) {
  constexpr int writers = 6;
  constexpr int rounds = 20;
  for (int w = 0; w < writers; ++w)
    store->Replace(P("users/u" + std::to_string(w) + "/old"), json{{"kept", w}});
  RefuseRowsEndingInRefused();
  std::atomic<int> unexpected{0};
  std::vector<std::vector<std::string>> errors(writers);
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      const std::string base = "users/u" + std::to_string(w);
      for (int i = 0; i < rounds; ++i) {
        try {
          if (i % 5 == 4)
            store->Replace(P(base + "/old"), json{{"refused", i}});  // deletes first, then fails
          else
            store->Replace(P(base + "/n" + std::to_string(i)), i);
          if (i % 5 == 4)
            ++unexpected;
        } catch (const StoreError& e) {
          errors[static_cast<std::size_t>(w)].push_back(e.what());
          if (i % 5 != 4)
            ++unexpected;
        }
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(unexpected, 0) << "exactly the refused writes fail";
  for (int w = 0; w < writers; ++w) {
    const std::string base = "users/u" + std::to_string(w);
    ASSERT_EQ(errors[static_cast<std::size_t>(w)].size(), std::size_t{rounds / 5});
    for (const std::string& error : errors[static_cast<std::size_t>(w)])
      EXPECT_NE(error.find(refusal), std::string::npos) << error;
    EXPECT_EQ(Read(base + "/old"), (json{{"kept", w}})) << "a refused replace deletes nothing";
    for (int i = 0; i < rounds; ++i) {
      if (i % 5 != 4) {
        EXPECT_EQ(Read(base + "/n" + std::to_string(i)), i) << base << " " << i;
      }
    }
  }
}

// A write of many statements (more than go to the database between two answers) that the
// database refuses at its end leaves nothing of its beginning.
TEST_P(WriteGroup, ALongWriteRefusedAtItsEndLeavesNothing) {
  json many = json::object();
  for (int i = 0; i < 700; ++i)
    many["k" + std::to_string(1000 + i)] = i;
  store->Replace(P("users/u1"), json{{"before", 1}});
  RefuseRowsEndingInRefused();
  try {
    store->Update(P("users/u1"), json{{"a", many}, {"refused", 1}});
    ADD_FAILURE() << "the write was not refused";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos) << e.what();
  }
  EXPECT_EQ(Read("users/u1"), (json{{"before", 1}}));
  // The same connections go on writing, long writes included.
  store->Update(P("users/u1"), json{{"a", many}});
  EXPECT_EQ(Read("users/u1/a"), many);
  EXPECT_EQ(Read("users/u1/before"), 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, WriteGroup, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, WriteGroup, ::testing::Values(Backend::Postgres), BackendName);

using SqliteWriteGroup = WriteGroup;

// Writes that queue while another commits go in one transaction. A refused write among them
// is undone alone, whether SQLite ends only its statement (ABORT, FAIL) or the whole
// transaction (ROLLBACK: the others then go again in a transaction of their own).
TEST_P(SqliteWriteGroup, WritesQueuedBehindACommitGoTogetherAndARefusedOneAlone) {
  struct Case {
    const char* raise;
    std::uint64_t groups;  // transactions for the writes queued behind the first
  };
  const Case cases[] = {{"ABORT", 1}, {"FAIL", 1}, {"ROLLBACK", 2}};
  auto* sqlite = dynamic_cast<SqliteStore*>(store.get());
  ASSERT_NE(sqlite, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raise);
    const std::string base = std::string("users/") + c.raise;
    store->Replace(P(base + "/old"), json{{"kept", true}});
    RefuseRowsEndingInRefused(c.raise);
    SqliteOnTheSide side(dataDir);
    ASSERT_EQ(side.Exec("BEGIN IMMEDIATE"), "");  // holds the one write lock
    const std::uint64_t before = sqlite->WriteGroups().groups;
    std::thread first([&] { store->Replace(P(base + "/first"), 1); });
    ASSERT_TRUE(Eventually([&] { return sqlite->WriteGroups().groups == before + 1; },
                           std::chrono::milliseconds(1)));
    constexpr int queued = 7;
    constexpr int refusedAt = 3;
    std::vector<std::string> outcome(queued);
    std::vector<std::thread> rest;
    for (int i = 0; i < queued; ++i) {
      rest.emplace_back([&, i] {
        try {
          if (i == refusedAt)
            store->Replace(P(base + "/old"), json{{"refused", i}});
          else
            store->Replace(P(base + "/w" + std::to_string(i)), i);
          outcome[static_cast<std::size_t>(i)] = "ok";
        } catch (const StoreError& e) {
          outcome[static_cast<std::size_t>(i)] = e.what();
        }
      });
    }
    ASSERT_TRUE(Eventually([&] { return sqlite->WriteGroups().waiting == queued; },
                           std::chrono::milliseconds(1)));
    ASSERT_EQ(side.Exec("COMMIT"), "");
    first.join();
    for (auto& t : rest)
      t.join();
    EXPECT_EQ(sqlite->WriteGroups().groups, before + 1 + c.groups);
    EXPECT_EQ(Read(base + "/first"), 1);
    for (int i = 0; i < queued; ++i) {
      const std::string& got = outcome[static_cast<std::size_t>(i)];
      if (i == refusedAt) {
        EXPECT_NE(got.find(refusal), std::string::npos) << got;
      } else {
        EXPECT_EQ(got, "ok");
        EXPECT_EQ(Read(base + "/w" + std::to_string(i)), i);
      }
    }
    EXPECT_EQ(Read(base + "/old"), (json{{"kept", true}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteWriteGroup, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
}  // namespace quarzel::server::testing
