// The store's quick readers, driven by an event loop of the test's own: what they answer
// is what the store reads, many reads in flight come back to their own callers, and on
// PostgreSQL a dropped connection hands its reads back and is opened again.
#include "server/storage/postgres/quick_reader.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

class QuickReaderTest : public StoreTest {
 protected:
  // Runs the loop until every read started so far has its answer (or a time bound passes).
  // Runs the loop (its database work is real, so on the clock) until `done`, within the
  // bound of Eventually.
  void RunLoopUntil(const std::function<bool()>& done) {
    Eventually(
        [&] {
          if (done())
            return true;
          loop.restart();
          loop.run_for(std::chrono::milliseconds(10));
          return false;
        },
        std::chrono::milliseconds(0));
  }
  void RunUntilAnswered() {
    RunLoopUntil([&] { return answered >= started; });
  }
  // Starts a read; its answer lands in the returned slot.
  std::shared_ptr<std::optional<QuickReader::Result>> Start(QuickReader& reader,
                                                            const std::string& path,
                                                            std::size_t maxRows) {
    auto slot = std::make_shared<std::optional<QuickReader::Result>>();
    ++started;
    reader.Read(PathOf(path), maxRows, [this, slot](QuickReader::Result result) {
      EXPECT_FALSE(slot->has_value()) << "answered twice";
      *slot = std::move(result);
      ++answered;
    });
    return slot;
  }

  boost::asio::io_context loop{1};
  int started = 0;
  int answered = 0;
};

using QuickReaders = QuickReaderTest;

TEST_P(QuickReaders, AnswerWhatTheStoreReads) {
  store->Replace(PathOf("users/u1"), json{{"coins", 5}, {"username", "ann"}, {"deck", {1, 2}}});
  store->Replace(PathOf("users/u10"), json{{"coins", 7}});
  std::unique_ptr<QuickReader> reader = store->MakeQuickReader(loop);
  ASSERT_TRUE(reader);
  struct Case {
    const char* name;
    std::string path;
    std::size_t maxRows;
  };
  const Case cases[] = {
      {"a node, not its namesake with a longer name", "users/u1", 100},
      {"a leaf", "users/u1/coins", 100},
      {"nothing stored there", "users/u2", 100},
      {"an array's element", "users/u1/deck/1", 100},
      {"more rows than asked for", "users", 3},
      {"exactly as many rows as asked for", "users/u1", 4},
  };
  std::vector<std::shared_ptr<std::optional<QuickReader::Result>>> slots;
  for (const Case& c : cases)
    slots.push_back(Start(*reader, c.path, c.maxRows));
  RunUntilAnswered();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(slots[i]->has_value()) << c.name;
    ASSERT_TRUE((*slots[i])->served) << c.name;
    const std::optional<std::vector<TreeRow>> expected =
        store->ReadRowsUpTo(PathOf(c.path), c.maxRows);
    ASSERT_EQ((*slots[i])->rows.has_value(), expected.has_value()) << c.name;
    if (!expected)
      continue;
    ASSERT_EQ((*slots[i])->rows->size(), expected->size()) << c.name;
    for (std::size_t r = 0; r < expected->size(); ++r) {
      EXPECT_EQ((*slots[i])->rows->at(r).path, expected->at(r).path) << c.name;
      EXPECT_EQ((*slots[i])->rows->at(r).value, expected->at(r).value) << c.name;
    }
  }
}

// Each read answers its own caller, however many wait on one connection at once.
TEST_P(QuickReaders, ManyReadsAtOnceEachGetTheirOwnAnswer) {
  constexpr int players = 100;
  for (int i = 0; i < players; ++i)
    store->Replace(PathOf("users/u" + std::to_string(i)), json{{"coins", i}});
  std::unique_ptr<QuickReader> reader = store->MakeQuickReader(loop);
  ASSERT_TRUE(reader);
  std::vector<std::shared_ptr<std::optional<QuickReader::Result>>> slots;
  for (int i = 0; i < players; ++i)
    slots.push_back(Start(*reader, "users/u" + std::to_string(i) + "/coins", 10));
  RunUntilAnswered();
  for (int i = 0; i < players; ++i) {
    const auto& slot = *slots[static_cast<std::size_t>(i)];
    ASSERT_TRUE(slot.has_value()) << i;
    ASSERT_TRUE(slot->served && slot->rows) << i;
    ASSERT_EQ(slot->rows->size(), 1U) << i;
    EXPECT_EQ(slot->rows->front().value, std::to_string(i)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, QuickReaders, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, QuickReaders, ::testing::Values(Backend::Postgres), BackendName);

using PostgresQuickReads = QuickReaderTest;

// Beyond what its connections take in flight, a read is handed back at once for a worker.
TEST_P(PostgresQuickReads, ReadsBeyondTheConnectionsShareAreHandedBack) {
  store->Replace(PathOf("users/u1/coins"), 3);
  PostgresQuickReader reader(loop, databaseUrl, 2);
  ASSERT_EQ(reader.Ready(), 2);
  // Once one read is through, the statements that set the connections up are too.
  Start(reader, "users/u1/coins", 10);
  RunUntilAnswered();
  const int capacity = 2 * static_cast<int>(PostgresQuickReader::maxInFlight);
  std::vector<std::shared_ptr<std::optional<QuickReader::Result>>> slots;
  for (int i = 0; i < capacity + 5; ++i)
    slots.push_back(Start(reader, "users/u1/coins", 10));
  int handedBack = 0;
  for (const auto& slot : slots)
    handedBack += slot->has_value() && !(*slot)->served ? 1 : 0;
  EXPECT_EQ(handedBack, 5) << "answered before the loop ran";
  RunUntilAnswered();
  for (int i = 0; i < capacity; ++i) {
    const auto& slot = *slots[static_cast<std::size_t>(i)];
    ASSERT_TRUE(slot.has_value() && slot->served && slot->rows) << i;
    EXPECT_EQ(slot->rows->front().value, "3");
  }
}

// A terminated backend hands its reads back unserved (a worker answers them); the reader
// opens its connections again by itself and serves the reads after.
TEST_P(PostgresQuickReads, DroppedConnectionsHandTheirReadsBackAndOpenAgain) {
  store->Replace(PathOf("users/u1/coins"), 3);
  PostgresQuickReader reader(loop, databaseUrl, 2);
  ASSERT_EQ(reader.Ready(), 2);
  ASSERT_EQ(EndQuickReadConnections(databaseUrl), "");
  const auto first = Start(reader, "users/u1/coins", 10);
  const auto second = Start(reader, "users/u1/coins", 10);
  RunUntilAnswered();
  ASSERT_TRUE(first->has_value() && second->has_value());
  EXPECT_FALSE((*first)->served);
  EXPECT_FALSE((*second)->served);

  RunLoopUntil([&] { return reader.Ready() >= 2; });
  ASSERT_EQ(reader.Ready(), 2) << "the connections were not opened again";
  store->Replace(PathOf("users/u1/coins"), 4);
  const auto after = Start(reader, "users/u1/coins", 10);
  RunUntilAnswered();
  ASSERT_TRUE(after->has_value() && (*after)->served && (*after)->rows);
  EXPECT_EQ((*after)->rows->front().value, "4");
}

TEST_P(PostgresQuickReads, WithoutTheDatabaseReadsAreHandedBackAtOnce) {
  PostgresQuickReader reader(loop, "postgresql:///nowhere?host=/nonexistent-quarzel-socket", 1);
  EXPECT_EQ(reader.Ready(), 0);
  const auto read = Start(reader, "users/u1", 10);
  ASSERT_TRUE(read->has_value());
  EXPECT_FALSE((*read)->served);
}

// `url` with its host named by a name rather than the socket folder: the cluster also
// listens on 127.0.0.1, which "localhost" names.
std::string WithHost(std::string url, const std::string& host) {
  const std::size_t at = url.find("host=");
  const std::size_t end = url.find('&', at);
  return url.replace(at + 5, end - at - 5, host);
}

// Reopened connections look the host's name up off the loop and reach the database by the
// addresses found, reads served as before.
TEST_P(PostgresQuickReads, AHostNamedByNameIsReachedAgainAfterADrop) {
  store->Replace(PathOf("users/u1/coins"), 3);
  PostgresQuickReader reader(loop, WithHost(databaseUrl, "localhost"), 2);
  ASSERT_EQ(reader.Ready(), 2) << reader.LastError();
  ASSERT_EQ(EndQuickReadConnections(databaseUrl), "");
  const auto lost = Start(reader, "users/u1/coins", 10);
  RunUntilAnswered();
  RunLoopUntil([&] { return reader.Ready() >= 2; });
  ASSERT_EQ(reader.Ready(), 2) << reader.LastError();
  const auto read = Start(reader, "users/u1/coins", 10);
  RunUntilAnswered();
  ASSERT_TRUE(read->has_value() && (*read)->served && (*read)->rows);
  EXPECT_EQ((*read)->rows->front().value, "3");
  EXPECT_EQ(SqlOnTheSide(databaseUrl,
                         std::string("DO $$ BEGIN IF (SELECT count(*) FROM pg_stat_activity WHERE"
                                     " datname = current_database() AND application_name = '") +
                             PostgresQuickReader::applicationName +
                             "' AND client_addr = '127.0.0.1') <> 2 THEN RAISE EXCEPTION"
                             " 'not over TCP'; END IF; END $$"),
            "");
}

// A name that does not resolve is reported as such; the loop goes on with other work and
// the reads are handed back at once, attempt after attempt.
TEST_P(PostgresQuickReads, ANameThatDoesNotResolveIsReportedAndTheLoopGoesOn) {
  const std::string name = "quarzel-no-such-host.invalid";
  PostgresQuickReader reader(loop, WithHost(databaseUrl, name), 1);
  EXPECT_EQ(reader.Ready(), 0);
  int ticks = 0;
  boost::asio::steady_timer tick(loop);
  std::function<void()> again = [&] {
    ++ticks;
    tick.expires_after(std::chrono::milliseconds(5));
    tick.async_wait([&](const boost::system::error_code& ec) {
      if (!ec)
        again();
    });
  };
  again();
  // Past the first attempts on the loop (after 50 ms, then 100, 200).
  for (int i = 0; i < 50; ++i) {
    loop.restart();
    loop.run_for(std::chrono::milliseconds(10));
    const auto read = Start(reader, "users/u1", 10);
    ASSERT_TRUE(read->has_value()) << "a read waits for the lookup";
    EXPECT_FALSE((*read)->served);
  }
  tick.cancel();
  EXPECT_GT(ticks, 10) << "the loop stood still";
  EXPECT_EQ(reader.Ready(), 0);
  EXPECT_NE(reader.LastError().find("could not translate host name \"" + name + "\""),
            std::string::npos)
      << reader.LastError();
}

INSTANTIATE_TEST_SUITE_P(Postgres, PostgresQuickReads, ::testing::Values(Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
