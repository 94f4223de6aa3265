// Tree writes run side by side where their paths are unrelated and one after the other where
// one path is a prefix of the other: the locks that say so, the waits they cause on
// PostgreSQL, and concurrent writers whose result must be that of some serial order.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <future>
#include <thread>

#include "server/storage/tree_write_locks.h"
#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

TreePath P(const std::string& text) {
  return PathOf(text);
}

TEST(TreeWriteLocksTest, APathExclusivelyAndEachAncestorShared) {
  const auto locks = TreeWriteLocks::For({P("users/u1/coins")});
  std::vector<TreeWriteLocks::Lock> expected = {
      {TreeWriteLocks::legacyKey, false},
      {TreeWriteLocks::Key(""), false},
      {TreeWriteLocks::Key("users"), false},
      {TreeWriteLocks::Key("users/u1"), false},
      {TreeWriteLocks::Key("users/u1/coins"), true},
  };
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.key < b.key; });
  EXPECT_EQ(locks, expected);
  // A write of a path and of one of its ancestors at once takes the ancestor exclusively.
  const auto both = TreeWriteLocks::For({P("users/u1/coins"), P("users/u1")});
  EXPECT_EQ(both.size(), 5u);
  for (const auto& lock : both) {
    EXPECT_EQ(lock.exclusive, lock.key == TreeWriteLocks::Key("users/u1/coins") ||
                                  lock.key == TreeWriteLocks::Key("users/u1"));
  }
  EXPECT_TRUE(std::is_sorted(both.begin(), both.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));
}

TEST(TreeWriteLocksTest, TwoWritesConflictExactlyWhenOnePathIsAPrefixOfTheOther) {
  struct Case {
    std::string a, b;
    bool conflict;
  };
  const Case cases[] = {
      {"users/u1/coins", "users/u1/coins", true},
      {"users/u1/coins", "users/u1", true},
      {"users/u1/coins", "users", true},
      {"users/u1/coins", "", true},
      {"users/u1/coins", "users/u1/coins/x", true},
      {"users/u1/coins", "users/u1/wins", false},
      {"users/u1/coins", "users/u2/coins", false},
      {"users/u1", "users/u10", false},  // a prefix of the text, not of the path
      {"users/u1", "gameSettings", false},
      {"users/u1/Matches/1", "users/u1/Matches/2", false},
  };
  for (const Case& c : cases) {
    const auto a = TreeWriteLocks::For({P(c.a)});
    const auto b = TreeWriteLocks::For({P(c.b)});
    EXPECT_EQ(TreeWriteLocks::Conflict(a, b), c.conflict) << c.a << " | " << c.b;
    EXPECT_EQ(TreeWriteLocks::Conflict(b, a), c.conflict) << c.b << " | " << c.a;
  }
}

// Replace as the store means it: the subtree at `path` becomes `value`, and a leaf at an
// ancestor gives way to the objects above it.
void ModelReplace(json& root, const TreePath& path, const json& value) {
  json* node = &root;
  for (const std::string& key : path.Segments()) {
    if (!node->is_object())
      *node = json::object();
    node = &(*node)[key];
  }
  *node = value;
}

using WriteOrder = StoreTest;

// Writers that overlap (a subtree, a leaf inside it, a subtree inside it that another
// replaces with a leaf, an update of a child through its grandparent) and writers of
// paths of their own. Whatever the interleaving, the overlapping group ends as the serial
// application of the writers' last writes in some order, and no disjoint write is lost.
TEST_P(WriteOrder, ConcurrentWritersEndInTheStateOfSomeSerialOrder) {
  struct Writer {
    std::string path;
    bool viaUpdate;  // an update of "t" with the child named by its path below t
    std::function<json(int)> value;
  };
  const auto stamp = [](int w, int i) { return std::to_string(w) + ":" + std::to_string(i); };
  const std::vector<Writer> overlapping = {
      {"t/o", false,
       [&](int i) {
         return json{{"x", stamp(0, i)}, {"y", stamp(0, i)}, {"z", {{"w", stamp(0, i)}}}};
       }},
      {"t/o/x", false, [&](int i) { return json(stamp(1, i)); }},
      {"t/o/z/w", false,
       [&](int i) {
         return json{{"deep", stamp(2, i)}};
       }},
      {"t/o/z", false, [&](int i) { return json(stamp(3, i)); }},
      {"t/o/y", true, [&](int i) { return json(stamp(4, i)); }},
  };
  const std::vector<std::string> disjoint = {"t/p", "d/k1", "d/k2", "users/u1/coins"};
  constexpr int rounds = 40;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < overlapping.size(); ++w) {
    threads.emplace_back([&, w] {
      const Writer& writer = overlapping[w];
      for (int i = 0; i < rounds; ++i) {
        try {
          if (writer.viaUpdate)
            store->Update(P("t"), json{{writer.path.substr(2), writer.value(i)}});
          else
            store->Replace(P(writer.path), writer.value(i));
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (std::size_t d = 0; d < disjoint.size(); ++d) {
    threads.emplace_back([&, d] {
      for (int i = 0; i < rounds; ++i) {
        try {
          store->Replace(P(disjoint[d]), json{{"n", i}, {"by", d}});
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(failures, 0) << "every write is acknowledged";

  for (std::size_t d = 0; d < disjoint.size(); ++d)
    EXPECT_EQ(Read(disjoint[d]), (json{{"n", rounds - 1}, {"by", d}})) << disjoint[d];

  const json actual = Read("t/o");
  std::vector<std::size_t> order(overlapping.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  bool matched = false;
  do {
    json model = json::object();
    for (const std::size_t w : order)
      ModelReplace(model, P(overlapping[w].path), overlapping[w].value(rounds - 1));
    matched = model["t"]["o"] == actual;
  } while (!matched && std::next_permutation(order.begin(), order.end()));
  EXPECT_TRUE(matched) << "no serial order of the last writes gives " << actual.dump();
  // The rows below agree with the subtree read above them: no leaf hides rows of its own.
  for (const char* child : {"x", "y", "z"}) {
    const json alone = Read(std::string("t/o/") + child);
    EXPECT_EQ(alone, actual.contains(child) ? actual[child] : json()) << child;
  }
  EXPECT_EQ(Read("t/o/z/w"), actual["z"].is_object() ? actual["z"]["w"] : json());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, WriteOrder, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, WriteOrder, ::testing::Values(Backend::Postgres), BackendName);

using PostgresWriteLocks = WriteOrder;

// Another writer holds the locks of a write to users/u1 (taken here on a connection of the
// test's own): writes of unrelated paths go ahead, writes of related ones wait for it.
TEST_P(PostgresWriteLocks, OnlyWritesOfRelatedPathsWaitForEachOther) {
  PGconn* holder = PQconnectdb(databaseUrl.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  for (const TreeWriteLocks::Lock& lock : TreeWriteLocks::For({P("users/u1")})) {
    const std::string sql = std::string(lock.exclusive ? "SELECT pg_advisory_lock("
                                                       : "SELECT pg_advisory_lock_shared(") +
                            std::to_string(lock.key) + ")";
    PQclear(PQexec(holder, sql.c_str()));
  }
  const auto write = [this](const std::string& path) {
    return std::async(std::launch::async, [this, path] {
      store->Replace(P(path), json{{"v", 1}});
    });
  };
  // The related writes wait, each holding one of the store's connections; the unrelated
  // ones then go ahead one by one on the connections left.
  std::vector<std::string> related = {"users/u1/coins", "users/u1"};
  std::vector<std::future<void>> waiting;
  waiting.reserve(related.size());
  for (const std::string& path : related)
    waiting.push_back(write(path));
  for (const char* path : {"users/u2/coins", "users/u10", "gameSettings/x"}) {
    auto done = write(path);
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << path;
  }
  // A write of an ancestor waits too (and, queued, holds back later writes below it, so
  // that it is not starved by them).
  related.push_back("users");
  waiting.push_back(write("users"));
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_EQ(waiting[i].wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << related[i];
  }
  PQclear(PQexec(holder, "SELECT pg_advisory_unlock_all()"));
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_EQ(waiting[i].wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << related[i];
    waiting[i].get();
  }
  PQfinish(holder);
}

INSTANTIATE_TEST_SUITE_P(Postgres, PostgresWriteLocks, ::testing::Values(Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
