// A player's e-mail address is served to that player and the admin alone: every read of
// the tree by another player leaves it out, whichever way the read is answered.
#include <gtest/gtest.h>

#include "server/auth/access_rules.h"
#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

TEST(AccessRulesRows, KeepOnlyAnotherPlayersAddressFromAReader) {
  Caller ann;
  ann.uid = "ann";
  Caller admin;
  admin.admin = true;
  struct Case {
    const char* row;
    bool annReads;
  };
  const Case cases[] = {
      {"users/bob/email", false},
      {"users/bob/email/0", false},  // an address written as an object or array
      {"users/bob/email/a/b", false},
      {"users/ann/email", true},
      {"users/ann/email/0", true},
      {"users/bob/username", true},
      {"users/bob/emailVerified", true},
      {"users/bob/Email", true},
      {"users/bob/emai", true},
      {"users/bob/Matches/email", true},  // only the key right below the node
      {"users/email", true},              // a player whose uid is "email"
      {"users/email/coins", true},
      {"users/email/email", false},
      {"users/annx/email", false},
      {"users/an/email", false},
      {"users", true},
      {"usersx/bob/email", true},
      {"gameSettings/email", true},
      {"email", true},
      {"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccessRules::CanReadRow(ann, c.row), c.annReads) << c.row;
    EXPECT_TRUE(AccessRules::CanReadRow(admin, c.row)) << c.row;
  }
}

// A player's stored form, as the game writes it.
json Record(const std::string& name, const std::string& email, int games) {
  return {{"username", name}, {"totalGamesPlayed", games}, {"wins", games / 2},
          {"email", email},   {"TotalEarnedCoins", games}, {"coins", 100}};
}

json WithoutEmail(json node) {
  node.erase("email");
  return node;
}

class EmailPrivacy : public BackendTest {
 protected:
  // Reads by a player whose session is in memory are answered on the I/O threads' quick
  // readers; without a session cache every one of them goes to a worker.
  struct Way {
    const char* name;
    const char* tag;  // in the e-mail addresses of the players it signs up
    std::size_t sessionCacheEntries;
  };
  static constexpr Way ways[] = {{"on the I/O threads", "loop", 100000},
                                 {"on the workers", "worker", 0}};

  // The server on the same store, its tree emptied of players: accounts stay, so each way
  // signs up players of its own.
  void StartWith(const Way& way) {
    ServerConfig config = MakeConfig();
    config.sessionCacheEntries = way.sessionCacheEntries;
    StartServer(config);
    HttpClient admin(Port());
    ASSERT_EQ(admin.Send("DELETE", "/db/users", "", adminCredential).status, 200);
  }

  struct Read {
    std::string name;
    std::string target;
    std::string token;
    int status;
    json body;
  };
  // Each read answers as expected, and its text holds none of `hidden` (so no form of the
  // answer, parsed or not, carries those addresses).
  static void ExpectReads(HttpClient& client, const std::vector<Read>& reads,
                          const std::vector<std::string>& hidden) {
    for (const Read& r : reads) {
      const HttpResult got = client.Get(r.target, r.token);
      EXPECT_EQ(got.status, r.status) << r.name << ": " << got.body.substr(0, 300);
      if (r.status == 200) {
        EXPECT_EQ(got.Json(), r.body) << r.name;
      }
      for (const std::string& address : hidden)
        EXPECT_EQ(got.body.find(address), std::string::npos) << r.name << " carries " << address;
    }
  }
};

TEST_P(EmailPrivacy, NoReadByAnotherPlayerCarriesTheAddress) {
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_NO_FATAL_FAILURE(StartWith(way));
    HttpClient client(Port());
    const std::string annEmail = std::string("ann.") + way.tag + "@example.com";
    const std::string bobEmail = std::string("bob.") + way.tag + "@example.com";
    const Account ann = SignUp(client, annEmail);
    const Account bob = SignUp(client, bobEmail);
    const json annNode = Record("ann", annEmail, 4);
    const json bobNode = Record("bob", bobEmail, 6);
    ASSERT_EQ(client.Put("/db/users/" + ann.uid, annNode.dump(), ann.token).status, 200);
    ASSERT_EQ(client.Put("/db/users/" + bob.uid, bobNode.dump(), bob.token).status, 200);
    // A node that holds nothing but the address: to another player it is not there at all.
    ASSERT_EQ(
        client.Put("/db/users/only", R"({"email":"only@example.com"})", adminCredential).status,
        200);
    const std::string annAt = "/db/users/" + ann.uid;

    ExpectReads(
        client,
        {
            {"the whole list",
             "/db/users",
             bob.token,
             200,
             {{ann.uid, WithoutEmail(annNode)}, {bob.uid, bobNode}}},
            {"another player's node", annAt, bob.token, 200, WithoutEmail(annNode)},
            {"another player's address", annAt + "/email", bob.token, 200, nullptr},
            {"a node of nothing but the address", "/db/users/only", bob.token, 200, nullptr},
            {"the root", "/db", bob.token, 403, json()},
            {"other keys of the node", annAt + "/username", bob.token, 200, "ann"},
        },
        {annEmail, "only@example.com"});

    // The owner and the admin still read it.
    ExpectReads(
        client,
        {
            {"the owner's node", annAt, ann.token, 200, annNode},
            {"the owner's address", annAt + "/email", ann.token, 200, annEmail},
            {"the admin's list",
             "/db/users",
             adminCredential,
             200,
             {{ann.uid, annNode}, {bob.uid, bobNode}, {"only", {{"email", "only@example.com"}}}}},
            {"the admin's leaf", annAt + "/email", adminCredential, 200, annEmail},
        },
        {});
    const HttpResult root = client.Get("/db", adminCredential);
    ASSERT_EQ(root.status, 200);
    EXPECT_EQ(root.Json()["users"][ann.uid], annNode) << "the admin's read of the root";
    StopServer();
  }
}

// More than 2,000 values: the list is streamed, and the filter runs inside the stream.
TEST_P(EmailPrivacy, AStreamedListCarriesNoOtherPlayersAddress) {
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_NO_FATAL_FAILURE(StartWith(way));
    HttpClient client(Port());
    json users = json::object();
    for (int i = 0; i < 500; ++i) {
      users["uid" + std::to_string(100000 + i)] =
          Record("player " + std::to_string(i), "p" + std::to_string(i) + "@players.test", i);
    }
    ASSERT_EQ(client.Put("/db/users", users.dump(), adminCredential).status, 200);
    const std::string bobEmail = std::string("bob.") + way.tag + "@example.com";
    const Account bob = SignUp(client, bobEmail);
    const json bobNode = Record("bob", bobEmail, 6);
    ASSERT_EQ(client.Put("/db/users/" + bob.uid, bobNode.dump(), bob.token).status, 200);

    json seen = json::object();
    for (const auto& [uid, node] : users.items())
      seen[uid] = WithoutEmail(node);
    seen[bob.uid] = bobNode;
    HttpResult list = client.Get("/db/users", bob.token);
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.headers["Transfer-Encoding"], "chunked") << "3,006 values are streamed";
    EXPECT_EQ(list.Json(), seen);
    EXPECT_EQ(list.body.find("@players.test"), std::string::npos);
    EXPECT_EQ(list.body, seen.dump()) << "the same text as the list without those keys";

    users[bob.uid] = bobNode;
    HttpResult whole = client.Get("/db/users", adminCredential);
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.headers["Transfer-Encoding"], "chunked");
    EXPECT_EQ(whole.Json(), users) << "the admin's list keeps every address";
    const HttpResult root = client.Get("/db", adminCredential);
    ASSERT_EQ(root.status, 200);
    EXPECT_EQ(root.Json()["users"], users) << "and so does the admin's read of the root";
    EXPECT_EQ(client.Get("/db", bob.token).status, 403);
    StopServer();
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, EmailPrivacy, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, EmailPrivacy, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
}  // namespace quarzel::server::testing
