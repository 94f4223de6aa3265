// The same store tests on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <thread>

#include "server/core/api_error.h"
#include "server/storage/store_factory.h"
#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

TreePath P(const std::string& text) {
  return PathOf(text);
}

using StoreSuite = StoreTest;

TEST_P(StoreSuite, ReplaceRemovesKeysTheNewValueDoesNotCarry) {
  store->Replace(P("users/u1"), json::parse(R"({"username":"ann","coins":5,"avatarWidth":100})"));
  store->Replace(P("users/u1"), json::parse(R"({"username":"ann","coins":6})"));
  EXPECT_EQ(Read("users/u1"), json::parse(R"({"username":"ann","coins":6})"));
  EXPECT_EQ(Read("users/u1/coins"), 6);
  EXPECT_FALSE(store->Read(P("users/u1/avatarWidth")));
}

TEST_P(StoreSuite, NumbersAndStringsComeBackAsSent) {
  // The value of big fits in 64 bits but lies above 2^53, where a double can no longer hold every
  // integer; n and s differ only in type.
  const json value = json::parse(
      R"({"n":12,"s":"12","big":3155378975999999999,"neg":-2147483648,"f":0.25,"t":true,"text":"a \"q\" \u00e9"})");
  store->Replace(P("users/u1/v"), value);
  const json back = Read("users/u1/v");
  EXPECT_EQ(back, value);
  EXPECT_TRUE(back["n"].is_number_integer());
  EXPECT_TRUE(back["s"].is_string());
  // Compared as text because json equality converts an integer to a double when the other side is
  // one, which could hide lost digits.
  EXPECT_EQ(back["big"].dump(), "3155378975999999999");
}

TEST_P(StoreSuite, SubtreeReadIsExactlyThePrefixOfWholeSegments) {
  // Space and '-' sort before '/' and '0' sorts after it, so these ids fall on both sides of the
  // rows under "users/u1/". A plain text prefix "users/u1" would wrongly take in u10, u1-x and "u1
  // x".
  for (const char* uid : {"u1", "u10", "u1-x", "u1 x", "u0", "u2"}) {
    store->Replace(P(std::string("users/") + uid), json{{"id", uid}});
  }
  EXPECT_EQ(Read("users/u1"), (json{{"id", "u1"}}));
  EXPECT_EQ(Read("users").size(), 6u);
  store->Remove(P("users/u1"));
  EXPECT_FALSE(store->Read(P("users/u1")));
  EXPECT_EQ(Read("users/u10"), (json{{"id", "u10"}}));
  EXPECT_EQ(Read("users").size(), 5u);
}

TEST_P(StoreSuite, UpdateReplacesOnlyTheNamedChildren) {
  store->Replace(P("users/u1"), json::parse(R"({"a":1,"b":{"x":1,"y":2},"c":3})"));
  // The new b replaces the old one whole, so x and y go; null deletes c; the key "d/e" is read as
  // a path and builds a nested object; a is not named and stays.
  store->Update(P("users/u1"), json::parse(R"({"b":{"z":9},"c":null,"d/e":"deep"})"));
  EXPECT_EQ(Read("users/u1"), json::parse(R"({"a":1,"b":{"z":9},"d":{"e":"deep"}})"));
}

TEST_P(StoreSuite, LeavesAndSubtreesReplaceEachOther) {
  store->Replace(P("users/u1/x"), 5);
  store->Replace(P("users/u1/x/y"), 6);  // the leaf at x gives way to a subtree
  EXPECT_EQ(Read("users/u1"), json::parse(R"({"x":{"y":6}})"));
  store->Replace(P("users/u1"), "flat");  // and a subtree gives way to a leaf
  EXPECT_EQ(Read("users/u1"), "flat");
  EXPECT_FALSE(store->Read(P("users/u1/x/y")));
  store->Replace(P("users/u1"), json::object());  // an empty object deletes, as null does
  EXPECT_FALSE(store->Read(P("users/u1")));
}

TEST_P(StoreSuite, AFailedWriteChangesNothing) {
  store->Replace(P("users/u1"), json{{"keep", 1}});
  EXPECT_THROW(store->Update(P("users/u1"), json::parse(R"({"keep":2,"bad/..":1})")), ApiError);
  // Here keep sorts before x, so a valid key is met before the bad one nested below; its new value
  // 3 must not be stored either.
  EXPECT_THROW(store->Replace(P("users/u1"), json::parse(R"({"keep":3,"x":{"a.b":1}})")), ApiError);
  EXPECT_EQ(Read("users/u1"), (json{{"keep", 1}}));
}

TEST_P(StoreSuite, SeedsANewDatabaseOnce) {
  EXPECT_EQ(Read("gameSettings/playMasterTimer"), 15);
  EXPECT_EQ(Read("MaxMastermodeLimit"), 1000);
  EXPECT_EQ(Read("gameSettings/colorPalette").size(), 3u);
  // One seeded value is removed and another changed, in type as well, so seeding again on
  // reopening would show as a restored limit or as 15 in place of "20".
  store->Remove(P("MaxMastermodeLimit"));
  store->Replace(P("gameSettings/playMasterTimer"), "20");
  store->Close();
  // MakeConfig names the same folder or database as before, so this opens the existing data and
  // not a fresh store.
  store = StoreFactory::Open(MakeConfig());
  EXPECT_FALSE(store->Read(P("MaxMastermodeLimit"))) << "an administrator's removal stands";
  EXPECT_EQ(Read("gameSettings/playMasterTimer"), "20");
}

TEST_P(StoreSuite, AccountsAreUniqueByEmailKeyAndSessionsExpire) {
  AccountRecord a{"uidA", "Ann@X.com", "ann@x.com", "hash", 1};
  EXPECT_TRUE(store->CreateAccount(a));
  // Only the third field, the e-mail key, collides with the first account; uid and the e-mail as
  // typed both differ. The refused record must leave the first one as it was, which the lookup
  // below confirms.
  AccountRecord b{"uidB", "ANN@x.com", "ann@x.com", "hash2", 2};
  EXPECT_FALSE(store->CreateAccount(b));
  const auto found = store->FindAccountByEmail("ann@x.com");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->uid, "uidA");
  EXPECT_EQ(found->email, "Ann@X.com");

  store->CreateSession("h1", "uidA", 100);
  EXPECT_EQ(store->FindSession("h1", 99).value_or(""), "uidA");
  // The expiry time itself is already too late: a session that ends at 100 is found at 99 and not
  // at 100.
  EXPECT_FALSE(store->FindSession("h1", 100));
  store->CreateSession("h2", "uidA", 1000);
  store->DeleteSession("h2");
  // Asked at time 1, long before the expiry at 1000, so only the deletion can explain the missing
  // session.
  EXPECT_FALSE(store->FindSession("h2", 1));
}

TEST_P(StoreSuite, FilesAreStoredByteExact) {
  std::string bytes;
  for (int i = 0; i < 300000; ++i)
    bytes += static_cast<char>((i * 7919) & 0xFF);
  bytes[10] = '\0';
  store->PutFile("avatarPicture/u1", StoredFile{"image/jpeg", bytes});
  const auto back = store->GetFile("avatarPicture/u1");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->contentType, "image/jpeg");
  EXPECT_EQ(back->bytes, bytes);
  // A second put under the same name replaces the file, so one byte comes back and nothing of the
  // 300000 before it.
  store->PutFile("avatarPicture/u1", StoredFile{"image/png", "x"});
  EXPECT_EQ(store->GetFile("avatarPicture/u1")->bytes, "x");
  EXPECT_FALSE(store->GetFile("avatarPicture/u2"));
}

// A reader must never see half of one replace and half of another.
TEST_P(StoreSuite, ConcurrentReplacesOfOneSubtreeNeverMix) {
  std::atomic<bool> mixed{false};
  std::vector<std::thread> writers;
  writers.reserve(3);
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 30; ++i) {
        // Each write gets a number of its own, such as 2005 for writer 2 in pass 5, so fields
        // taken from two different writes cannot match by chance.
        const int v = w * 1000 + i;
        store->Replace(P("users/u1/pair"), json{{"a", v}, {"b", v}, {"c", {{"d", v}}}});
        const json seen = Read("users/u1/pair");
        // The value seen may belong to another writer, so the fields are compared with each other
        // and not with v.
        if (seen["a"] != seen["b"] || seen["a"] != seen["c"]["d"])
          mixed = true;
      }
    });
  }
  for (auto& t : writers)
    t.join();
  EXPECT_FALSE(mixed);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreSuite, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, StoreSuite, ::testing::Values(Backend::Postgres), BackendName);

using PostgresStore = StoreSuite;

// Pooled connections keep their prepared statements; one the database drops (a restart, a
// terminated backend) is opened again and prepares them anew, and the write on it succeeds.
TEST_P(PostgresStore, ADroppedConnectionIsOpenedAgainWithItsStatements) {
  // Six threads write at once so that several pooled connections can be in use before they are
  // dropped; each thread keeps to its own user, which makes the final values predictable.
  std::vector<std::thread> users;
  users.reserve(6);
  for (int t = 0; t < 6; ++t) {
    users.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i)
        store->Replace(P("users/u" + std::to_string(t)), json{{"coins", i}});
    });
  }
  for (auto& t : users)
    t.join();
  // Ends every other connection to this test's database; pg_backend_pid() spares the one that runs
  // the query.
  ASSERT_EQ(SqlOnTheSide(databaseUrl,
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                         "current_database() AND pid <> pg_backend_pid()"),
            "");
  for (int i = 0; i < 12; ++i) {
    store->Replace(P("users/u0/coins"), i);
    EXPECT_EQ(Read("users/u0/coins"), i);
  }
  // The last pass of that thread wrote 9, and the value committed then must outlive the lost
  // connections.
  EXPECT_EQ(Read("users/u5"), (json{{"coins", 9}}));
}

INSTANTIATE_TEST_SUITE_P(Postgres, PostgresStore, ::testing::Values(Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
