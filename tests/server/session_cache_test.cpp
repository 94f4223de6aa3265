// Sessions answered from memory: the bounded cache itself, and that every way a session
// ends (sign-out, expiry, an operator emptying the table, another server process signing
// it out) is seen by the very next request.
#include "server/storage/session_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/server/support/http_client.h"
#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

TEST(SessionCacheTest, AnswersUntilExpiryAndDropsTheLeastRecentlyUsedWhenFull) {
  SessionCache cache(2);
  cache.Remember("a", "uidA", 100, cache.Stamp());
  cache.Remember("b", "uidB", 100, cache.Stamp());
  EXPECT_EQ(cache.Find("a", 99).value_or(""), "uidA");  // a is now the more recent
  cache.Remember("c", "uidC", 100, cache.Stamp());
  EXPECT_FALSE(cache.Find("b", 1)) << "the least recently used entry made room";
  EXPECT_EQ(cache.Find("a", 1).value_or(""), "uidA");
  EXPECT_EQ(cache.Find("c", 1).value_or(""), "uidC");
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_FALSE(cache.Find("a", 100)) << "never answered at or past its expiry";
  EXPECT_EQ(cache.Size(), 1u);
}

TEST(SessionCacheTest, AnAnswerOlderThanARevocationIsNotKept) {
  SessionCache cache(8);
  const std::uint64_t before = cache.Stamp();
  cache.Forget("a");  // revoked while the database was being asked
  cache.Remember("a", "uidA", 100, before);
  EXPECT_FALSE(cache.Find("a", 1));
  cache.Remember("a", "uidA", 100, cache.Stamp());
  EXPECT_TRUE(cache.Find("a", 1));
  cache.ForgetAll();
  EXPECT_FALSE(cache.Find("a", 1));
  SessionCache none(0);
  none.Remember("a", "uidA", 100, none.Stamp());
  EXPECT_FALSE(none.Find("a", 1));
}

class StoreSessions : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(store->CreateAccount({"uidA", "a@x.com", "a@x.com", "hash", 1}));
  }
};

TEST_P(StoreSessions, ACachedSessionStillEndsAtItsExpiryAndAtItsRevocation) {
  store->CreateSession("h1", "uidA", 1000);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(store->FindSession("h1", 999).value_or(""), "uidA");
  EXPECT_FALSE(store->FindSession("h1", 1000));
  EXPECT_EQ(store->FindSession("h1", 10).value_or(""), "uidA");
  store->DeleteSession("h1");
  EXPECT_FALSE(store->FindSession("h1", 10));
  EXPECT_FALSE(store->FindSession("nothing", 10));
}

// Many lookups of a session race its revocation; once DeleteSession returns, nothing
// answers it again, however the lookups interleaved with it.
TEST_P(StoreSessions, NoLookupRacingARevocationBringsItBack) {
  for (int round = 0; round < 20; ++round) {
    const std::string hash = "race" + std::to_string(round);
    store->CreateSession(hash, "uidA", 1000);
    std::atomic<bool> revoked{false};
    std::atomic<bool> answeredAfter{false};
    std::vector<std::thread> readers;
    readers.reserve(4);
    for (int r = 0; r < 4; ++r) {
      readers.emplace_back([&] {
        for (int i = 0; i < 40; ++i) {
          const bool after = revoked.load();
          if (store->FindSession(hash, 10) && after)
            answeredAfter = true;
        }
      });
    }
    store->DeleteSession(hash);
    revoked = true;
    for (auto& t : readers)
      t.join();
    EXPECT_FALSE(answeredAfter) << "round " << round;
    EXPECT_FALSE(store->FindSession(hash, 10));
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreSessions, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, StoreSessions, ::testing::Values(Backend::Postgres),
                         BackendName);

// Two server processes (two servers in this process, each with its own pools and cache)
// on one PostgreSQL database.
class SharedDatabase : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure())
      return;
    StartServer();
    other = std::make_unique<QuarzelServer>(MakeConfig());
    a = std::make_unique<HttpClient>(Port());
    b = std::make_unique<HttpClient>(other->Port());
  }
  void TearDown() override {
    a.reset();
    b.reset();
    other.reset();
    BackendTest::TearDown();
  }
  // Signs in anew at A and has both servers answer (and so cache) the token.
  std::string FreshToken() {
    const HttpResult in = a->Send("POST", "/auth/signin",
                                  R"({"email":"ann@example.com","password":"correct horse"})");
    EXPECT_EQ(in.status, 200) << in.body;
    std::string token = in.Json().value("token", "");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(a->Get("/db/users", token).status, 200);
      EXPECT_EQ(b->Get("/db/users", token).status, 200);
    }
    return token;
  }
  // An operator's change to the sessions table reaches the servers by notice, a moment
  // after its commit; a server must refuse within that moment.
  int StatusWithin(HttpClient& client, const std::string& token, int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      status = client.Get("/db/users", token).status;
      if (status == expected)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
  }

  std::unique_ptr<QuarzelServer> other;
  std::unique_ptr<HttpClient> a;
  std::unique_ptr<HttpClient> b;
};

TEST_P(SharedDatabase, ASignOutAtOneServerIsRefusedByTheOtherOnTheNextRequest) {
  ASSERT_FALSE(SignUp(*a, "ann@example.com").uid.empty());
  for (int round = 0; round < 10; ++round) {
    const std::string token = FreshToken();
    ASSERT_EQ(a->Send("POST", "/auth/signout", "", token).status, 200);
    EXPECT_EQ(b->Get("/db/users", token).status, 401) << "round " << round;
    EXPECT_EQ(a->Get("/db/users", token).status, 401) << "round " << round;
  }
}

TEST_P(SharedDatabase, AnOperatorEmptyingTheSessionsReachesEveryServer) {
  ASSERT_FALSE(SignUp(*a, "ann@example.com").uid.empty());
  struct Reset {
    const char* name;
    const char* sql;
  };
  const Reset resets[] = {
      {"delete", "DELETE FROM sessions"},
      {"truncate", "TRUNCATE sessions"},
      {"expire", "UPDATE sessions SET expires_at = 0"},
  };
  for (const Reset& reset : resets) {
    const std::string token = FreshToken();
    ASSERT_EQ(SqlOnTheSide(databaseUrl, reset.sql), "") << reset.name;
    EXPECT_EQ(StatusWithin(*a, token, 401), 401) << reset.name;
    EXPECT_EQ(StatusWithin(*b, token, 401), 401) << reset.name;
  }
}

// When a server's notice connection drops, it may miss revocations: it asks the database
// until it listens again, and starts that with an empty cache.
TEST_P(SharedDatabase, AServerThatLostItsNoticesAsksTheDatabase) {
  ASSERT_FALSE(SignUp(*a, "ann@example.com").uid.empty());
  const std::string token = FreshToken();
  // The timeout makes the call wait until the listener's backend is gone, so its farewell
  // is on the server's socket before the requests below.
  ASSERT_EQ(
      SqlOnTheSide(databaseUrl,
                   "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = "
                   "current_database() AND pid <> pg_backend_pid() AND application_name = "
                   "'quarzel-session-feed'"),
      "");
  // Revoked while nobody listens: no notice will ever tell of it.
  ASSERT_EQ(SqlOnTheSide(databaseUrl,
                         "ALTER TABLE sessions DISABLE TRIGGER USER;"
                         "DELETE FROM sessions;"
                         "ALTER TABLE sessions ENABLE TRIGGER USER"),
            "");
  EXPECT_EQ(a->Get("/db/users", token).status, 401);
  EXPECT_EQ(b->Get("/db/users", token).status, 401);
}

INSTANTIATE_TEST_SUITE_P(Postgres, SharedDatabase, ::testing::Values(Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
