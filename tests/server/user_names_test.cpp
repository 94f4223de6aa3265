// Display names bound to one account, on SQLite and on PostgreSQL: through the store, and
// through the real server's /db routes.
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <functional>
#include <thread>

#include "server/core/api_error.h"
#include "server/storage/store_factory.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

TreePath P(const std::string& text) {
  return PathOf(text);
}

// "" when `write` succeeds, else the refusal's status and code.
std::string Refusal(const std::function<void()>& write) {
  // Only an ApiError becomes text; any other exception passes through and fails the test.
  try {
    write();
    return "";
  } catch (const ApiError& e) {
    return std::to_string(e.Status()) + " " + e.Code();
  }
}

constexpr const char* taken = "409 UserNameTaken";

// Store-level tests of who holds a name. Holder gives the uid, or "(nobody)", so one EXPECT_EQ
// covers both a held and a free name.
class UserNames : public StoreTest {
 protected:
  std::string Holder(const std::string& name) {
    return store->UserNameHolder(name).value_or("(nobody)");
  }
};

// Every way a write can set users/<uid>/username.
struct NameWrite {
  const char* route;
  std::function<void(Store&, const std::string& uid, const json& name)> write;
};

// Replace swaps a whole subtree, Update changes just the children it names. Several entries write
// coins or wins beside the name, so that a refused write stored in part would show up in the tree.
const NameWrite nameWrites[] = {
    {"the leaf", [](Store& s, const std::string& uid,
                    const json& name) { s.Replace(P("users/" + uid + "/username"), name); }},
    {"the player's node",
     [](Store& s, const std::string& uid, const json& name) {
       s.Replace(P("users/" + uid), json{{"username", name}, {"coins", 7}});
     }},
    {"a child in an update of the node",
     [](Store& s, const std::string& uid, const json& name) {
       s.Update(P("users/" + uid), json{{"username", name}, {"wins", 2}});
     }},
    {"a relative key in an update of the list",
     [](Store& s, const std::string& uid, const json& name) {
       s.Update(P("users"), json{{uid + "/username", name}, {uid + "/wins", 2}});
     }},
    {"a relative key in an update of the root",
     [](Store& s, const std::string& uid, const json& name) {
       s.Update(TreePath(), json{{"users/" + uid + "/username", name}});
     }},
    {"a replace of the whole list",
     [](Store& s, const std::string& uid, const json& name) {
       // Read, change and put back: a list holding only `uid` would drop the other accounts and
       // free their names.
       json users = s.Read(P("users")).value_or(json::object());
       users[uid]["username"] = name;
       s.Replace(P("users"), users);
     }},
    {"a replace of the root",
     [](Store& s, const std::string& uid, const json& name) {
       json root = s.Read(TreePath()).value_or(json::object());
       root["users"][uid]["username"] = name;
       s.Replace(TreePath(), root);
     }},
};

// Plays the same script through each route: a clash, a claim, a respelling, a rename that frees
// the old name, and a removal. A new way to write a name belongs in nameWrites, and then gets all
// of these checks.
TEST_P(UserNames, EveryWritePathClaimsAndIsRefusedAlike) {
  for (const NameWrite& w : nameWrites) {
    SCOPED_TRACE(w.route);
    const auto write = [&](const std::string& uid, const json& name) {
      return Refusal([&] { w.write(*store, uid, name); });
    };
    // The start of each round: a holds "ann", b exists without a name.
    store->Replace(P("users/a"), json{{"username", "ann"}, {"coins", 5}});
    store->Replace(P("users/b"), json{{"coins", 1}});
    // The whole tree, so that a stray sibling such as wins is noticed as well as the name.
    const json before = Read("");

    EXPECT_EQ(write("b", "ANN"), taken);
    EXPECT_EQ(Read(""), before) << "nothing of a refused write is stored";
    EXPECT_EQ(Holder("ann"), "a");

    EXPECT_EQ(write("b", "Bob"), "");
    EXPECT_EQ(Holder("bob"), "b");
    // "Ann" folds to the "ann" that a itself holds, so it is no clash; the holder stays and only
    // the stored spelling changes.
    EXPECT_EQ(write("a", "Ann"), "") << "another case of one's own name";
    EXPECT_EQ(Read("users/a/username"), "Ann");
    EXPECT_EQ(Holder("ann"), "a");
    EXPECT_EQ(write("a", "BOB"), taken);
    EXPECT_EQ(Read("users/a/username"), "Ann");

    // A new name frees the old one at once.
    EXPECT_EQ(write("a", "Cleo"), "");
    EXPECT_EQ(Holder("ann"), "(nobody)");
    // By taking "ann", which a has just given up for "Cleo", b also lets go of "Bob".
    EXPECT_EQ(write("b", "ann"), "");
    EXPECT_EQ(Holder("ann"), "b");
    EXPECT_EQ(Holder("bob"), "(nobody)");

    // Clears the list for the next route, and checks that removing it releases the names of both
    // accounts.
    store->Remove(P("users"));
    EXPECT_EQ(Holder("ann"), "(nobody)");
    EXPECT_EQ(Holder("cleo"), "(nobody)");
  }
}

TEST_P(UserNames, NamesCompareWithoutRegardToLetterCase) {
  // A name is free text of any length, far more than a B-tree key holds.
  std::string longUpper;
  std::string longLower;
  // 20000 letters of two bytes make names of 40000 bytes. The last pair differs only in its final
  // "s", so comparing just a prefix of the names would wrongly report a clash.
  for (int i = 0; i < 20000; ++i) {
    longUpper += "\xC3\x89";  // É
    longLower += "\xC3\xA9";  // é
  }
  struct Pair {
    std::string held;
    std::string claimed;
    bool clash;
  } const pairs[] = {
      {"Ann", "ann", true},
      {"ann", "ANN", true},
      {"\xC3\x89MILE", "\xC3\xA9mile", true},  // "ÉMILE", "émile"
      {"\xCE\xA9mega", "\xCF\x89MEGA", true},  // "Ωmega", "ωMEGA"
      {"Ann Lee", "ANN lee", true},
      {"ann", "anne", false},
      {"ann", "ann ", false},
      {"\xC3\xA9mile", "emile", false},  // an accent is not a case
      {"ann", "Ann Lee", false},
      {longUpper, longLower, true},
      {longLower, longLower + "s", false},
  };
  for (const Pair& p : pairs) {
    // The first 24 bytes keep the trace short; for the long names that is 12 whole two-byte
    // letters.
    SCOPED_TRACE(p.held.substr(0, 24) + " / " + p.claimed.substr(0, 24));
    store->Replace(P("users/a/username"), p.held);
    EXPECT_EQ(Refusal([&] { store->Replace(P("users/b/username"), p.claimed); }),
              p.clash ? taken : "");
    EXPECT_EQ(Holder(p.held), "a");
    EXPECT_EQ(Holder(p.claimed), p.clash ? "a" : "b") << "the lookup folds as the writes do";
    // Read gives null for a missing path, so a refused claim must leave b with no name at all.
    EXPECT_EQ(Read("users/b/username"), p.clash ? json() : json(p.claimed));
    store->Remove(P("users"));
  }
}

TEST_P(UserNames, RemovingTheNameOrItsNodeFreesItAtOnce) {
  // Covers writes to the leaf, to its node, to the list and to the root. Some remove the name,
  // others put something there that is no name: a number, an empty string, or a child below
  // username that turns the leaf into a subtree.
  struct Release {
    const char* how;
    std::function<void(Store&)> write;
  } const releases[] = {
      {"deleting the leaf", [](Store& s) { s.Remove(P("users/a/username")); }},
      {"writing null to it", [](Store& s) { s.Replace(P("users/a/username"), nullptr); }},
      {"a null child in an update",
       [](Store& s) {
         s.Update(P("users/a"), {{"username", nullptr}});
       }},
      {"a node without it",
       [](Store& s) {
         s.Replace(P("users/a"), {{"coins", 2}});
       }},
      {"deleting the node", [](Store& s) { s.Remove(P("users/a")); }},
      {"a subtree in its place", [](Store& s) { s.Replace(P("users/a/username/first"), "ann"); }},
      {"a number in its place", [](Store& s) { s.Replace(P("users/a/username"), 5); }},
      {"an empty name", [](Store& s) { s.Replace(P("users/a/username"), ""); }},
      {"a list without it",
       [](Store& s) {
         s.Replace(P("users"), {{"b", {{"coins", 1}}}});
       }},
      {"deleting the list", [](Store& s) { s.Remove(P("users")); }},
      {"a root without it",
       [](Store& s) {
         s.Replace(TreePath(), {{"MaxMastermodeLimit", 9}});
       }},
  };
  for (const Release& r : releases) {
    SCOPED_TRACE(r.how);
    store->Replace(P("users/a"), json{{"username", "ann"}, {"coins", 5}});
    // Without this claim the release below would prove nothing, so the test stops here if it
    // failed.
    ASSERT_EQ(Holder("ann"), "a");
    r.write(*store);
    EXPECT_EQ(Holder("ann"), "(nobody)");
    // A lookup that finds nobody is not enough: another account must really be able to claim the
    // name, here in another case.
    EXPECT_EQ(Refusal([&] { store->Replace(P("users/b/username"), "Ann"); }), "");
    EXPECT_EQ(Holder("ann"), "b");
    store->Remove(P("users"));
  }
}

// Both accounts store the same value and both succeed, which could not happen if the first had
// claimed it. The value itself is stored unchanged.
TEST_P(UserNames, ValuesThatAreNoNameClaimNothing) {
  for (const json& value : {json(5), json(""), json(true), json{{"first", "ann"}}}) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(Refusal([&] { store->Replace(P("users/a/username"), value); }), "");
    EXPECT_EQ(Refusal([&] { store->Replace(P("users/b/username"), value); }), "");
    EXPECT_EQ(Read("users/b/username"), value);
    // A value that is no string is looked up by its JSON text, 5 as "5" and true as "true", in
    // case it had been indexed in that form.
    EXPECT_EQ(Holder(value.is_string() ? value.get<std::string>() : value.dump()), "(nobody)");
    store->Remove(P("users"));
  }
}

// U+0000 is the one character no index holds (PostgreSQL's text cannot); every other
// character, controls and direction marks included, makes a name of its own.
TEST_P(UserNames, ANameHoldingUPlus0000IsRefused) {
  store->Replace(P("users/b"), json{{"coins", 1}});
  EXPECT_EQ(
      Refusal([&] {
        // The explicit length 4 keeps the U+0000; built from the literal alone, the string would
        // end after "ann".
        store->Replace(P("users/b"), json{{"username", std::string("ann\0", 4)}, {"coins", 2}});
      }),
      "400 InvalidUserName");
  // coins is still 1, so the refusal covers the whole write and not just the name.
  EXPECT_EQ(Read("users/b"), json({{"coins", 1}}));
  // The last name is split into two literals because a hex escape runs on through every hex digit:
  // joined, the "a" of "ann" would become part of \x85.
  const std::string others[] = {"ann\xE2\x80\xAE", "ann\nlee", "ann\x7F",
                                "\xC2\x85"
                                "ann"};
  for (const std::string& name : others) {
    SCOPED_TRACE(json(name).dump());
    EXPECT_EQ(Refusal([&] { store->Replace(P("users/b/username"), name); }), "");
    EXPECT_EQ(Holder(name), "b");
    // Each name contains "ann" and one more character; if that character were dropped before
    // indexing, b would hold "ann" here.
    EXPECT_EQ(Holder("ann"), "(nobody)");
  }
}

// The names of one write are checked together: a swap goes through, two accounts of one
// write claiming one name do not.
TEST_P(UserNames, OneWriteIsCheckedAsAWhole) {
  store->Replace(P("users"), json{{"a", {{"username", "ann"}}}, {"b", {{"username", "bob"}}}});
  // Taken one key at a time, "Bob" for a would clash with the "bob" b still holds. Judged by the
  // state after the write, each name has one holder.
  EXPECT_EQ(Refusal([&] {
              store->Update(P("users"), json{{"a/username", "Bob"}, {"b/username", "Ann"}});
            }),
            "");
  EXPECT_EQ(Holder("bob"), "a");
  EXPECT_EQ(Holder("ann"), "b");
  const json before = Read("users");
  // Nobody holds "zed" yet, so the clash lies within the write itself: "Zed" and "ZED" both fold
  // to "zed".
  EXPECT_EQ(Refusal([&] {
              store->Update(P("users"), json{{"a/username", "Zed"}, {"b/username", "ZED"}});
            }),
            taken);
  // The same clash through a Replace of the list, one claimant being the new account c.
  EXPECT_EQ(Refusal([&] {
              store->Replace(P("users"),
                             json{{"a", {{"username", "zed"}}}, {"c", {{"username", "Zed"}}}});
            }),
            taken);
  EXPECT_EQ(Read("users"), before);
  EXPECT_EQ(Holder("zed"), "(nobody)");
  EXPECT_EQ(Holder("bob"), "a");
}

// Two accounts claim one name at the same moment, round after round: exactly one wins each
// round. Through one store, and through two (as two server processes on one database).
TEST_P(UserNames, ConcurrentClaimsOfOneNameHaveOneWinner) {
  constexpr int rounds = 40;
  for (const bool twoStores : {false, true}) {
    SCOPED_TRACE(twoStores ? "two stores" : "one store");
    store->Remove(P("users"));
    std::unique_ptr<Store> other;
    if (twoStores) {
      ServerConfig config = MakeConfig();
      config.storeThreads = 2;
      other = StoreFactory::Open(config);
    }
    // Without a second store both slots point to the same one, so the threads' code is the same in
    // both passes.
    Store* stores[2] = {store.get(), other ? other.get() : store.get()};
    // Each thread writes just its own column, and the bools of a std::array are separate objects,
    // so no lock is needed.
    std::array<std::array<bool, 2>, rounds> won{};
    std::array<std::string, 2> failures;
    // Lines the two threads up again before every round, so that their claims overlap as closely
    // as possible.
    std::barrier<> start(2);
    std::vector<std::thread> players;
    for (int t = 0; t < 2; ++t) {
      // `t` is captured by value because the loop goes on changing it while the thread runs.
      players.emplace_back([&, t] {
        for (int i = 0; i < rounds; ++i) {
          start.arrive_and_wait();
          // In round 7 the threads write "racer 7" and "RACER 7", which fold to one name.
          const std::string name = (t == 0 ? "racer " : "RACER ") + std::to_string(i);
          // Errors are caught inside the round: a thread that left its loop early would leave the
          // other waiting at the barrier, and an exception escaping a thread ends the program.
          try {
            stores[t]->Replace(P("users/u" + std::to_string(t) + "/username"), name);
            won[i][t] = true;
          } catch (const ApiError& e) {
            // Losing a round is expected; any other refusal is kept as text and checked after the
            // join.
            if (e.Code() != "UserNameTaken")
              failures[t] = e.what();
          } catch (const std::exception& e) {
            failures[t] = e.what();
          }
        }
      });
    }
    for (std::thread& player : players)
      player.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    // The bools add up to the number of winners: 0 would mean that both were refused, 2 that both
    // hold the name.
    for (int i = 0; i < rounds; ++i)
      EXPECT_EQ(won[i][0] + won[i][1], 1) << "round " << i;
    // Column 1 can be taken as the winner when column 0 lost, as the loop above has checked that
    // there is exactly one.
    const int last = won[rounds - 1][0] ? 0 : 1;
    const std::string winner = "u" + std::to_string(last);
    EXPECT_EQ(Holder("racer " + std::to_string(rounds - 1)), winner);
    EXPECT_EQ(Read("users/" + winner + "/username"),
              (last == 0 ? "racer " : "RACER ") + std::to_string(rounds - 1));
    // The loser still has the name of the last round it won, or null if it never won, so the two
    // values must differ.
    EXPECT_NE(Read("users/u" + std::to_string(1 - last) + "/username"),
              Read("users/" + winner + "/username"));
    if (other)
      other->Close();
  }
}

// A database written before names were indexed: the index is built when it is opened, the
// lowest uid holding a name shared by several accounts.
TEST_P(UserNames, AnOldDatabaseIsIndexedWhenOpened) {
  // Written through the store, so this row already has an index entry; it must be found again once
  // the index is gone.
  store->Replace(P("users/a/username"), "Zed");
  store->Close();
  store.reset();
  ASSERT_EQ(OperatorSql("DROP TABLE user_names;"
                        "DELETE FROM meta WHERE key = 'userNamesIndexed';"
                        "INSERT INTO tree(path, value) VALUES"
                        " ('users/m/username', '\"Ann\"'),"
                        " ('users/c/username', '\"ann\"'),"
                        " ('users/x/username', '\"ANN\"'),"
                        " ('users/f/username', '\"\xC3\x89MILE\"'),"
                        " ('users/e/username', '\"\xC3\xA9mile\"'),"
                        " ('users/g/username', '5'),"
                        " ('users/h/username', '\"\"'),"
                        " ('users/i/username/first', '\"Ida\"'),"
                        " ('users/j/nick', '\"Jo\"'),"
                        " ('users/k/username', '\"Kim\\u0000\"')"),
            "");
  store = StoreFactory::Open(MakeConfig());

  // Of c, m and x the lowest uid is c, and of e and f it is e. The rest claim nothing, but opening
  // must not fail on them.
  struct Held {
    std::string name;
    const char* uid;
  } const held[] = {
      {"ann", "c"},
      {"\xC3\xA9mile", "e"},
      {"zed", "a"},
      {"5", "(nobody)"},
      {"ida", "(nobody)"},
      {"jo", "(nobody)"},
      {std::string("Kim\0", 4), "(nobody)"},
  };
  for (const Held& h : held)
    EXPECT_EQ(Holder(h.name), h.uid) << h.name;
  EXPECT_EQ(Read("users/m/username"), "Ann") << "a legacy duplicate keeps its stored name";
  // c holds "ann" in the index, so m is refused even when it writes the very value already stored
  // for it.
  EXPECT_EQ(Refusal([&] { store->Replace(P("users/m/username"), "Ann"); }), taken);
  EXPECT_EQ(Refusal([&] { store->Replace(P("users/m/username"), "Mia"); }), "");
  // i has only a subtree at username, so "ida" is free, and k can replace its unindexed name.
  EXPECT_EQ(Refusal([&] { store->Replace(P("users/k/username"), "Ida"); }), "");
  store->Remove(P("users/c"));
  // With c gone the shared name is free again, and x claims it by an ordinary write.
  EXPECT_EQ(Refusal([&] { store->Replace(P("users/x/username"), "Ann"); }), "");

  // Opened again, the index stands; emptied by an operator with its mark, it is built anew.
  store->Close();
  store = StoreFactory::Open(MakeConfig());
  EXPECT_EQ(Holder("ann"), "x");
  store->Close();
  store.reset();
  // This time the table stays and just its rows go, along with the mark that says the index was
  // built.
  ASSERT_EQ(OperatorSql("DELETE FROM user_names; DELETE FROM meta WHERE key = 'userNamesIndexed'"),
            "");
  store = StoreFactory::Open(MakeConfig());
  // The rebuilt index has to match the tree as the writes above left it: x has "Ann", m "Mia" and
  // k "Ida", while e still comes before f.
  EXPECT_EQ(Holder("ann"), "x");
  EXPECT_EQ(Holder("mia"), "m");
  EXPECT_EQ(Holder("ida"), "k");
  EXPECT_EQ(Holder("\xC3\x89MILE"), "e");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, UserNames, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, UserNames, ::testing::Values(Backend::Postgres), BackendName);

class UserNamesApi : public ServedBackendTest {};

// The impersonation this closes: a second account writing another's name, by each route,
// as the player and with the admin credential.
TEST_P(UserNamesApi, ATakenNameIsRefusedWith409OnEveryRoute) {
  const Account ann = SignUp(*client, "ann@example.com");
  const Account bob = SignUp(*client, "bob@example.com");
  // The body is JSON, so the name carries its own quotes. The test stops if this fails, because
  // every refusal below depends on ann holding the name.
  ASSERT_EQ(client->Put("/db/users/" + ann.uid + "/username", "\"ann\"", ann.token).status, 200);

  // Target and body are functions because the uids exist only after sign-up. A PATCH may name a
  // deeper path as its key, so the uid is in the target for some routes and in the body for
  // others.
  struct Route {
    const char* method;
    std::function<std::string(const std::string& uid)> target;
    std::function<json(const std::string& uid, const std::string& name)> body;
    bool admin;
  } const routes[] = {
      {"PUT", [](const std::string& uid) { return "/db/users/" + uid + "/username"; },
       [](const std::string&, const std::string& name) { return json(name); }, false},
      {"PUT", [](const std::string& uid) { return "/db/users/" + uid; },
       [](const std::string&, const std::string& name) {
         return json{{"username", name}, {"coins", 3}};
       },
       false},
      {"PATCH", [](const std::string& uid) { return "/db/users/" + uid; },
       [](const std::string&, const std::string& name) {
         return json{{"username", name}, {"coins", 3}};
       },
       false},
      {"PATCH", [](const std::string&) { return std::string("/db/users"); },
       [](const std::string& uid, const std::string& name) {
         return json{{uid + "/username", name}, {uid + "/coins", 3}};
       },
       false},
      {"PUT", [](const std::string& uid) { return "/db/users/" + uid + "/username"; },
       [](const std::string&, const std::string& name) { return json(name); }, true},
      {"PATCH", [](const std::string&) { return std::string("/db"); },
       [](const std::string& uid, const std::string& name) {
         return json{{"users/" + uid + "/username", name}};
       },
       true},
  };
  for (const Route& r : routes) {
    const std::string target = r.target(bob.uid);
    SCOPED_TRACE(std::string(r.method) + " " + target + (r.admin ? " (admin)" : ""));
    // The admin credential is sent in the same place as a player's token.
    const std::string token = r.admin ? adminCredential : bob.token;
    const HttpResult refused = client->Send(r.method, target, r.body(bob.uid, "Ann").dump(), token);
    EXPECT_EQ(refused.status, 409) << refused.body;
    EXPECT_EQ(refused.ErrorCode(), "UserNameTaken");
    EXPECT_EQ(refused.Json()["error"]["message"], "this user name is taken");
    // bob has no data at this point in each round, so null also shows that the coins sent beside
    // the name were not stored.
    EXPECT_TRUE(client->Get("/db/users/" + bob.uid, bob.token).Json().is_null())
        << "nothing of the write is stored";

    // The same request with a free name succeeds, so the 409 above was caused by the name and not
    // by the route or the token.
    EXPECT_EQ(client->Send(r.method, target, r.body(bob.uid, "Bob").dump(), token).status, 200);
    EXPECT_EQ(client->Get("/db/users/" + bob.uid + "/username", bob.token).Json(), "Bob");
    // Returns bob to no data; otherwise the null check of the next route would fail.
    ASSERT_EQ(client->Send("DELETE", "/db/users/" + bob.uid, "", bob.token).status, 200);
  }
  EXPECT_EQ(client->Put("/db/users/" + ann.uid + "/username", "\"ANN\"", ann.token).status, 200)
      << "a player may write its own name in another case";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, UserNamesApi, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, UserNamesApi, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
}  // namespace quarzel::server::testing
