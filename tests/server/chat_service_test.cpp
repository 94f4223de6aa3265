// The chat service on /chat of the real server, over real WebSockets, on both stores.
#include "server/chat/chat_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "server/auth/secrets.h"
#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/ws_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

class ChatTest : public ServedBackendTest {
 protected:
  // An account with its player record, as registration leaves it. The e-mail is
  // `mailbox`@example.com, `name` unless given.
  Account Player(const std::string& name, const std::string& mailbox = "") {
    const std::string email = (mailbox.empty() ? name : mailbox) + "@example.com";
    Account account = SignUp(*client, email);
    const HttpResult written =
        client->Put("/db/users/" + account.uid, json{{"username", name}, {"email", email}}.dump(),
                    account.token);
    EXPECT_EQ(written.status, 200) << written.body;
    return account;
  }

  // A connection signed in with `token` from the loopback address `from`; `claimed` is the
  // name the client says it has.
  std::unique_ptr<WsClient> Connect(const std::string& token, const std::string& claimed = "",
                                    const std::string& from = "127.0.0.1") {
    auto peer = std::make_unique<WsClient>(Port(), "/chat", from);
    json connect = {{"op", "connect"}, {"token", token}, {"appId", "quarzel"}, {"appVersion", "1"}};
    if (!claimed.empty())
      connect["userId"] = claimed;
    peer->Send(connect);
    return peer;
  }

  // Connects and subscribes and reads both answers, so the next thing received on the returned
  // connection is chat traffic. This uses up two requests of the connection's allowance.
  std::unique_ptr<WsClient> Joined(const Account& account, const std::string& expectName) {
    auto peer = Connect(account.token);
    const auto connected = peer->Receive();
    EXPECT_TRUE(connected && (*connected)["op"] == "connected")
        << (connected ? connected->dump() : "");
    if (connected) {
      EXPECT_EQ((*connected)["userName"], expectName);
    }
    peer->Send({{"op", "subscribe"}, {"channel", "RegionChannel"}});
    const auto subscribed = peer->Receive();
    EXPECT_TRUE(subscribed && (*subscribed)["op"] == "subscribed");
    return peer;
  }

  // Gives the code of an error answer. Any other answer is returned whole as text, so a failed
  // comparison prints what really came.
  static std::string Code(const std::optional<json>& answer) {
    if (!answer || !answer->is_object())
      return "<no answer>";
    return answer->value("op", "") == "error" ? answer->value("code", "") : answer->dump();
  }

  std::string Metrics() { return client->Get("/metrics").body; }
};

TEST_P(ChatTest, PublicMessagesReachEverySubscriberIncludingTheSenderInOneOrder) {
  const Account ann = Player("ann");
  const Account bob = Player("bob");
  auto a = Joined(ann, "ann");
  auto b = Joined(bob, "bob");
  // A connection that did not subscribe hears nothing of the channel.
  auto outsider = Connect(Player("cid").token);
  ASSERT_EQ((*outsider->Receive())["op"], "connected");

  // The sends of the two players alternate without waiting for answers, which lets their messages
  // mix. Each connection makes six requests, counting connect and subscribe, and so stays within
  // its burst.
  for (int i = 0; i < 4; ++i) {
    a->Send(
        {{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "a" + std::to_string(i)}});
    b->Send(
        {{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "b" + std::to_string(i)}});
  }
  std::vector<std::string> seenByA;
  std::vector<std::string> seenByB;
  // Each subscriber must receive all eight messages, four of its own and four from the other
  // player.
  for (auto [peer, seen] : {std::pair{a.get(), &seenByA}, std::pair{b.get(), &seenByB}}) {
    for (int i = 0; i < 8; ++i) {
      const auto m = peer->Receive();
      ASSERT_TRUE(m);
      ASSERT_EQ((*m)["op"], "channelMessages") << m->dump();
      EXPECT_EQ((*m)["channel"], "RegionChannel");
      // The senders and messages arrays run in parallel: the entry at an index in one belongs to
      // the same index in the other. Here each event carries a single message.
      ASSERT_EQ((*m)["senders"].size(), 1U);
      ASSERT_EQ((*m)["messages"].size(), 1U);
      const std::string text = (*m)["messages"][0];
      // The first letter of the text tells who sent it, so "a2" must come from ann.
      EXPECT_EQ((*m)["senders"][0], text[0] == 'a' ? "ann" : "bob");
      seen->push_back(text);
    }
  }
  EXPECT_EQ(seenByA, seenByB) << "both see one order";
  // How the two players' messages interleave is not fixed, only that both see it alike. What is
  // fixed is that one sender's messages keep the order in which they were sent.
  std::vector<std::string> ownOrder;
  for (const std::string& t : seenByA) {
    if (t[0] == 'a')
      ownOrder.push_back(t);
  }
  EXPECT_EQ(ownOrder, (std::vector<std::string>{"a0", "a1", "a2", "a3"}));
  EXPECT_FALSE(outsider->Receive(milliseconds(300)));
  // Eight messages went to two subscribers each, and the counter says 8: it counts messages and
  // not deliveries.
  EXPECT_NE(Metrics().find("quarzel_chat_messages_total{kind=\"public\"} 8"), std::string::npos);
}

TEST_P(ChatTest, PrivateMessagesReachOnlyTheAddresseesConnectionsAndTheSender) {
  const Account ann = Player("ann");
  const Account bob = Player("bob");
  auto a = Joined(ann, "ann");
  auto b1 = Joined(bob, "bob");
  auto b2 = Joined(bob, "bob");  // the same player on a second device
  auto c = Joined(Player("cid"), "cid");

  a->Send({{"op", "sendPrivate"}, {"to", "bob"}, {"message", "psst"}});
  // The whole object is compared, so the addressee's message has no delivered field; that belongs
  // to the sender's copy. The channel name is made of both players' names.
  for (WsClient* peer : {b1.get(), b2.get()}) {
    const auto m = peer->Receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (json{{"op", "privateMessage"},
                        {"sender", "ann"},
                        {"message", "psst"},
                        {"channel", "ann:bob"}}));
  }
  const auto copy = a->Receive();
  ASSERT_TRUE(copy);
  EXPECT_EQ((*copy)["op"], "privateMessage");
  EXPECT_EQ((*copy)["sender"], "ann");
  // Counts the two connections of bob and not the copy returned to ann.
  EXPECT_EQ((*copy)["delivered"], 2);
  EXPECT_FALSE(c->Receive(milliseconds(300))) << "a third player sees nothing";

  // Nobody by that name is online: the sender still gets its copy, marked undelivered.
  a->Send({{"op", "sendPrivate"}, {"to", "nobody"}, {"message", "hello?"}});
  const auto lonely = a->Receive();
  ASSERT_TRUE(lonely);
  EXPECT_EQ((*lonely)["delivered"], 0);
  // The message to nobody is counted too, although it was delivered to no connection.
  EXPECT_NE(Metrics().find("quarzel_chat_messages_total{kind=\"private\"} 2"), std::string::npos);
}

TEST_P(ChatTest, AClaimedNameIsIgnoredForTheAccountsOwn) {
  const Account ann = Player("ann");
  const Account bob = Player("bob");
  auto b = Joined(bob, "bob");
  // Ann claims to be bob; she chats as ann and bob's private messages stay bob's.
  auto a = Connect(ann.token, "bob");
  const auto connected = a->Receive();
  ASSERT_TRUE(connected);
  EXPECT_EQ((*connected)["userName"], "ann");
  // A third player sends the private message, since ann's own would come back to her as a copy and
  // spoil the check that she receives nothing.
  auto c = Joined(Player("cid"), "cid");
  a->Send({{"op", "subscribe"}, {"channel", "RegionChannel"}});
  ASSERT_EQ((*a->Receive())["op"], "subscribed");
  a->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "hi"}});
  EXPECT_EQ((*b->Receive())["senders"][0], "ann");
  EXPECT_EQ((*a->Receive())["senders"][0], "ann");
  c->Send({{"op", "sendPrivate"}, {"to", "bob"}, {"message", "for bob only"}});
  EXPECT_EQ((*b->Receive())["message"], "for bob only");
  // Ann has already read her own public message, so anything arriving now would be bob's private
  // one.
  EXPECT_FALSE(a->Receive(milliseconds(300)));
}

TEST_P(ChatTest, ConnectionsWithoutAValidPlayerSignInAreRefused) {
  const Account ann = Player("ann");
  const Account signedOut = Player("sam");
  ASSERT_EQ(client->Send("POST", "/auth/signout", "", signedOut.token).status, 200);
  // A session that ran out.
  const Account old = Player("old");
  const std::string expiredToken = Secrets::RandomHex(32);
  // Written straight into the store, as a session that has already run out. The store takes the
  // SHA-256 of the token, while the client sends the token itself.
  server->Storage().CreateSession(Secrets::Sha256Hex(expiredToken), old.uid, 1);
  // A signed-up account that never wrote its player record has no name to chat under.
  const Account nameless = SignUp(*client, "nameless@example.com");

  struct Case {
    std::string name;
    json connect;
    std::string code;
  };
  // The first row gives a user name but no token, and a name alone is no sign-in. The admin
  // credential works for HTTP requests but belongs to no player, so it is refused like a forged
  // token.
  const Case cases[] = {
      {"no token", {{"op", "connect"}, {"userId", "ann"}}, "Unauthorized"},
      {"empty token", {{"op", "connect"}, {"token", ""}}, "Unauthorized"},
      {"token not a string", {{"op", "connect"}, {"token", 42}}, "Unauthorized"},
      {"forged token", {{"op", "connect"}, {"token", Secrets::RandomHex(32)}}, "Unauthorized"},
      {"malformed token", {{"op", "connect"}, {"token", "not-hex"}}, "Unauthorized"},
      {"expired token", {{"op", "connect"}, {"token", expiredToken}}, "Unauthorized"},
      {"signed-out token", {{"op", "connect"}, {"token", signedOut.token}}, "Unauthorized"},
      {"admin credential", {{"op", "connect"}, {"token", adminCredential}}, "Unauthorized"},
      {"no player record", {{"op", "connect"}, {"token", nameless.token}}, "NoUserName"},
  };
  // Every row needs a connection of its own, because a refusal closes it.
  for (const Case& c : cases) {
    WsClient peer(Port(), "/chat");
    peer.Send(c.connect);
    EXPECT_EQ(Code(peer.Receive()), c.code) << c.name;
    EXPECT_TRUE(peer.WaitClosed()) << c.name << ": a refused connection is closed";
  }
  // Nothing works before connecting.
  WsClient early(Port(), "/chat");
  early.Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "x"}});
  EXPECT_EQ(Code(early.Receive()), "NotConnected");
  // The table has eight Unauthorized rows. The missing user name and the early publish have other
  // codes and must not be counted here.
  EXPECT_NE(Metrics().find("quarzel_chat_refusals_total{cause=\"Unauthorized\"} 8"),
            std::string::npos);
  // The connection is dropped at once; the checks inside Joined are what matters.
  Joined(ann, "ann");  // and the service still serves
}

TEST_P(ChatTest, BoundsOnMessagesChannelsAndNames) {
  auto a = Joined(Player("ann"), "ann");
  const std::string euro = "\xE2\x82\xAC";
  std::string longest;
  // The euro sign takes three bytes in UTF-8, so a limit that counted bytes would already refuse
  // this text.
  for (std::size_t i = 0; i < ChatService::maxMessageChars; ++i)
    longest += euro;  // 500 characters, 1500 bytes: characters are what count
  struct Case {
    std::string name;
    json request;
    std::string expect;  // an error code, or the op of the answer
  };
  // The first row succeeds, and its answer is the sender's own copy of the message. One more
  // letter makes it 501 characters, which is refused for public and private messages alike. The
  // channel and name rows use 65 characters.
  const Case cases[] = {
      {"500 characters",
       {{"op", "publish"}, {"channel", "RegionChannel"}, {"message", longest}},
       "channelMessages"},
      {"501 characters",
       {{"op", "publish"}, {"channel", "RegionChannel"}, {"message", longest + "x"}},
       "MessageTooLong"},
      {"501 private",
       {{"op", "sendPrivate"}, {"to", "ann"}, {"message", longest + "x"}},
       "MessageTooLong"},
      {"empty", {{"op", "publish"}, {"channel", "RegionChannel"}, {"message", ""}}, "EmptyMessage"},
      {"channel not joined",
       {{"op", "publish"}, {"channel", "Other"}, {"message", "x"}},
       "NotSubscribed"},
      {"channel with a slash", {{"op", "subscribe"}, {"channel", "a/b"}}, "InvalidChannel"},
      {"channel too long",
       {{"op", "subscribe"}, {"channel", std::string(65, 'c')}},
       "InvalidChannel"},
      {"name too long",
       {{"op", "sendPrivate"}, {"to", std::string(65, 'n')}, {"message", "x"}},
       "InvalidUserName"},
      {"empty name", {{"op", "sendPrivate"}, {"to", ""}, {"message", "x"}}, "InvalidUserName"},
  };
  for (const Case& c : cases) {
    a->Send(c.request);
    const auto answer = a->Receive();
    ASSERT_TRUE(answer) << c.name;
    // An error is compared by its code and a success by its op, so one column can serve both.
    EXPECT_EQ((*answer)["op"] == "error" ? (*answer)["code"] : (*answer)["op"], c.expect) << c.name;
    // The test makes 19 requests on one connection: two in Joined, nine rows and eight
    // subscriptions. Without pauses they would overrun the burst and be answered RateLimited.
    std::this_thread::sleep_for(milliseconds(550));  // stay under the rate
  }
  // Eight channels at most per connection.
  for (int i = 1; i < 8; ++i) {
    a->Send({{"op", "subscribe"}, {"channel", "C" + std::to_string(i)}});
    ASSERT_EQ((*a->Receive())["op"], "subscribed");
    std::this_thread::sleep_for(milliseconds(550));
  }
  a->Send({{"op", "subscribe"}, {"channel", "OneTooMany"}});
  EXPECT_EQ(Code(a->Receive()), "TooManyChannels");
}

TEST_P(ChatTest, ARateIsKeptAndAFlooderIsDisconnected) {
  const Account ann = Player("ann");
  const auto started = ChatService::Clock::now();
  auto a = Joined(ann, "ann");
  auto listener = Joined(Player("bob"), "bob");
  // The burst is spent (connect and subscribe took two), then requests are refused.
  int accepted = 0;
  int limited = 0;
  bool flooded = false;
  for (int i = 0; i < 40 && !flooded; ++i) {
    a->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "spam"}});
    const auto answer = a->Receive();
    ASSERT_TRUE(answer) << i;
    if ((*answer)["op"] == "channelMessages")
      ++accepted;
    else if (Code(answer) == "RateLimited")
      ++limited;
    else if ((*answer)["op"] == "disconnected" && (*answer)["cause"] == "Flooding")
      flooded = true;
  }
  // The bucket refills while the burst runs; a loaded machine stretches the burst, so
  // the bound allows the tokens its real length brought (at least one).
  const double took = std::chrono::duration<double>(ChatService::Clock::now() - started).count();
  const int refilled =
      std::max(1, static_cast<int>(std::ceil(took * ChatService::requestsPerSecond)));
  EXPECT_GE(accepted, 8);
  EXPECT_LE(accepted, 8 + refilled) << "burst took " << took << " s";
  // A token refilled on the way may let one more through and restart the count.
  EXPECT_GE(limited, ChatService::floodRefusals - 1);
  EXPECT_TRUE(flooded);
  EXPECT_TRUE(a->WaitClosed());
  const std::string metrics = Metrics();
  EXPECT_NE(metrics.find("quarzel_chat_refusals_total{cause=\"Flooding\"} 1"), std::string::npos);
  EXPECT_NE(metrics.find("quarzel_chat_connections 1"), std::string::npos) << "only the listener";
  int heard = 0;
  while (listener->Receive(milliseconds(300)))
    ++heard;
  EXPECT_EQ(heard, accepted) << "refused messages went nowhere";
  // The player may come back and chat again once the account's allowance, which the flood
  // spent and which reconnecting does not refill, has a few tokens again.
  std::this_thread::sleep_for(milliseconds(1500));
  auto again = Joined(ann, "ann");
  again->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "sorry"}});
  EXPECT_EQ((*again->Receive())["messages"][0], "sorry");
}

TEST_P(ChatTest, ControlAndDirectionCharactersAreRefusedAndOtherTextPasses) {
  // Ann publishes each text and cid sends it to bob in private; bob hears only what passed.
  auto a = Joined(Player("ann"), "ann");
  auto b = Joined(Player("bob"), "bob");
  auto c = Joined(Player("cid"), "cid");
  struct Case {
    std::string name;
    std::string text;
    std::string refused;  // the character named in the refusal, or empty when it passes
  };
  const Case cases[] = {
      {"NUL", std::string("a\0b", 3), "U+0000"},
      {"CR LF", "one\r\ntwo", "U+000D"},
      {"a lone LF", "one\ntwo", "U+000A"},
      {"TAB", "a\tb", "U+0009"},
      {"ESC sequence", "\x1B[31mred\x1B[0m", "U+001B"},
      {"DEL", "a\x7F", "U+007F"},
      {"C1 next line", "a\xC2\x85z", "U+0085"},
      {"right-to-left override", "file\xE2\x80\xAEtxt.exe", "U+202E"},
      {"left-to-right embedding", "\xE2\x80\xAAx", "U+202A"},
      {"isolate", "x\xE2\x81\xA6y", "U+2066"},
      {"pop isolate", "x\xE2\x81\xA9", "U+2069"},
      {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", ""},
      {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", ""},
      {"emoji, with a zero-width joiner",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 6|6 \xF0\x9F\x81\xA3", ""},
      {"accents and punctuation", "\xC3\x89mile\xE2\x80\x99s turn \xE2\x80\x94 100%!", ""},
  };
  std::vector<std::string> passed;
  for (const Case& k : cases) {
    a->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", k.text}});
    c->Send({{"op", "sendPrivate"}, {"to", "bob"}, {"message", k.text}});
    for (WsClient* sender : {a.get(), c.get()}) {
      const auto answer = sender->Receive();
      ASSERT_TRUE(answer) << k.name;
      if (k.refused.empty()) {
        EXPECT_NE((*answer)["op"], "error") << k.name << ": " << answer->dump();
        continue;
      }
      EXPECT_EQ(Code(answer), "ForbiddenCharacter") << k.name;
      EXPECT_NE(answer->value("message", "").find("cannot hold " + k.refused), std::string::npos)
          << k.name << ": " << answer->dump();
    }
    if (k.refused.empty()) {
      passed.push_back("public " + k.text);
      passed.push_back("private " + k.text);
    }
    std::this_thread::sleep_for(milliseconds(300));  // stay under the rate
  }
  std::vector<std::string> heard;
  while (const auto m = b->Receive(milliseconds(300))) {
    if ((*m)["op"] == "channelMessages")
      heard.push_back("public " + (*m)["messages"][0].get<std::string>());
    else if ((*m)["op"] == "privateMessage")
      heard.push_back("private " + (*m)["message"].get<std::string>());
  }
  std::sort(passed.begin(), passed.end());
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, passed) << "a refused message reaches nobody, a passed one arrives whole";
  EXPECT_NE(Metrics().find("quarzel_chat_refusals_total{cause=\"ForbiddenCharacter\"} 22"),
            std::string::npos);
}

// A second account cannot take a name another holds, in any letter case, so it can neither
// chat under it nor receive what is sent to it.
TEST_P(ChatTest, ANameHeldByAnotherAccountCannotBeBorrowed) {
  auto a = Joined(Player("ann"), "ann");
  const Account bob = Player("bob");
  for (const char* borrowed : {"ann", "ANN"}) {
    const HttpResult taken =
        client->Put("/db/users/" + bob.uid + "/username", json(borrowed).dump(), bob.token);
    EXPECT_EQ(taken.status, 409) << borrowed << taken.body;
    EXPECT_EQ(taken.ErrorCode(), "UserNameTaken");
  }
  auto b = Joined(bob, "bob");
  b->Send({{"op", "sendPrivate"}, {"to", "Ann"}, {"message", "psst"}});
  const auto copy = b->Receive();
  ASSERT_TRUE(copy);
  EXPECT_EQ((*copy)["sender"], "bob");
  EXPECT_EQ((*copy)["delivered"], 1);
  const auto got = a->Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["sender"], "bob");
  EXPECT_FALSE(b->TryReceive(milliseconds(100)));
}

TEST_P(ChatTest, PrivateMessagesFindTheirAddresseeWhateverTheLetterCase) {
  auto a = Joined(Player("ann"), "ann");
  auto alba = Joined(Player("alba"), "alba");
  auto emile = Joined(Player("\xC3\x89mile", "emile"), "\xC3\x89mile");  // "Émile"
  struct Case {
    std::string to;
    WsClient* reaches;  // nullptr: nobody
  };
  const Case cases[] = {
      {"ALBA", alba.get()},
      {"Alba", alba.get()},
      {"alba", alba.get()},
      {"\xC3\xA9MILE", emile.get()},  // "éMILE"
      {"\xC3\x89mile", emile.get()},
      {"emile", nullptr},  // an unaccented e is another letter
      {"alb", nullptr},
  };
  for (const Case& k : cases) {
    a->Send({{"op", "sendPrivate"}, {"to", k.to}, {"message", "hi " + k.to}});
    const auto copy = a->Receive();
    ASSERT_TRUE(copy) << k.to;
    EXPECT_EQ((*copy)["delivered"], k.reaches ? 1 : 0) << k.to;
    EXPECT_EQ((*copy)["channel"], "ann:" + k.to) << "the names as they were written";
    for (WsClient* peer : {alba.get(), emile.get()}) {
      if (peer != k.reaches) {
        EXPECT_FALSE(peer->TryReceive(milliseconds(100))) << k.to;
        continue;
      }
      const auto m = peer->Receive();
      ASSERT_TRUE(m) << k.to;
      EXPECT_EQ(*m, (json{{"op", "privateMessage"},
                          {"sender", "ann"},
                          {"message", "hi " + k.to},
                          {"channel", "ann:" + k.to}}));
    }
    std::this_thread::sleep_for(milliseconds(300));  // stay under the rate
  }
  // Once alba has gone, her name in any case reaches nobody.
  alba->Send({{"op", "disconnect"}});
  ASSERT_TRUE(alba->WaitClosed());
  ASSERT_TRUE(
      Eventually([&] { return Metrics().find("quarzel_chat_connections 2") != std::string::npos; },
                 milliseconds(20)));
  a->Send({{"op", "sendPrivate"}, {"to", "ALBA"}, {"message", "still there?"}});
  const auto lonely = a->Receive();
  ASSERT_TRUE(lonely);
  EXPECT_EQ((*lonely)["delivered"], 0);
}

TEST_P(ChatTest, AFloodOverReconnectingSocketsSpendsOneAllowanceOfTheAccount) {
  // Each new socket has a full bucket of its own; the account's, which they all draw on
  // once connected, does not refill by reconnecting. Bob counts what got through.
  const Account ann = Player("ann");
  auto listener = Joined(Player("bob"), "bob");
  constexpr int sockets = 6;
  const auto started = ChatService::Clock::now();
  int accepted = 0;
  int refused = 0;
  for (int s = 0; s < sockets; ++s) {
    auto flooder = Connect(ann.token);
    const auto connected = flooder->Receive();
    ASSERT_TRUE(connected && (*connected)["op"] == "connected") << s;
    // On until the first refusal, then a fresh socket.
    for (int i = 0; i < 2 * static_cast<int>(ChatService::burstRequests); ++i) {
      flooder->Send({{"op", "sendPrivate"}, {"to", "bob"}, {"message", "spam"}});
      const auto answer = flooder->Receive();
      ASSERT_TRUE(answer) << s << "/" << i;
      if ((*answer)["op"] == "privateMessage") {
        ++accepted;
        continue;
      }
      ASSERT_EQ(Code(answer), "RateLimited") << answer->dump();
      ++refused;
      break;
    }
  }
  // The account's bucket (connect draws only on the connection's) and what it refilled
  // while the flood ran, however long that was.
  const double took = std::chrono::duration<double>(ChatService::Clock::now() - started).count();
  const int refilled =
      std::max(1, static_cast<int>(std::ceil(took * ChatService::requestsPerSecond)));
  EXPECT_GE(accepted, static_cast<int>(ChatService::burstRequests));
  EXPECT_LE(accepted, static_cast<int>(ChatService::burstRequests) + refilled)
      << "flood took " << took << " s; " << refused << " refused";
  int heard = 0;
  while (listener->TryReceive(milliseconds(300)))
    ++heard;
  EXPECT_EQ(heard, accepted) << "refused messages went nowhere";
  // Another player on the same address is not held back by ann's allowance.
  listener->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "calm"}});
  EXPECT_EQ((*listener->Receive())["messages"][0], "calm");
}

TEST_P(ChatTest, TheAccountsOfOneAddressShareItsAllowance) {
  // Ten players behind one address (127.0.0.2) flood bob together. Alone, each could send
  // its connection's burst (all but the connect); together they get the address's burst
  // less the ten connects, and what it refills while they run.
  auto listener = Joined(Player("bob"), "bob");
  constexpr int players = 10;
  std::vector<Account> accounts;
  for (int i = 0; i < players; ++i)
    accounts.push_back(Player("p" + std::to_string(i)));
  const auto started = ChatService::Clock::now();
  std::vector<std::unique_ptr<WsClient>> peers;
  for (const Account& account : accounts) {
    peers.push_back(Connect(account.token, "", "127.0.0.2"));
    const auto connected = peers.back()->Receive();
    ASSERT_TRUE(connected && (*connected)["op"] == "connected")
        << (connected ? connected->dump() : "");
  }
  int accepted = 0;
  int byAddress = 0;
  std::vector<bool> refused(players, false);
  // Round after round, each player sends one until it is refused once.
  for (int round = 0; round < 40 && std::count(refused.begin(), refused.end(), false) > 0;
       ++round) {
    for (int i = 0; i < players; ++i) {
      if (refused[i])
        continue;
      peers[i]->Send({{"op", "sendPrivate"}, {"to", "bob"}, {"message", "spam"}});
      const auto answer = peers[i]->Receive();
      ASSERT_TRUE(answer) << i;
      if ((*answer)["op"] == "privateMessage") {
        ++accepted;
        continue;
      }
      ASSERT_EQ(Code(answer), "RateLimited") << answer->dump();
      refused[i] = true;
      if (answer->value("message", "").find("this address") != std::string::npos)
        ++byAddress;
    }
  }
  const double took = std::chrono::duration<double>(ChatService::Clock::now() - started).count();
  const int refilled =
      std::max(1, static_cast<int>(std::ceil(took * ChatService::requestsPerSecondPerAddress)));
  const int burst = static_cast<int>(ChatService::burstRequestsPerAddress) - players;
  EXPECT_GE(accepted, burst);
  EXPECT_LE(accepted, burst + refilled) << "flood took " << took << " s";
  EXPECT_GE(byAddress, 1) << "the address's bucket ran out, not the players' own";
  int heard = 0;
  while (listener->TryReceive(milliseconds(300)))
    ++heard;
  EXPECT_EQ(heard, accepted) << "refused messages went nowhere";
  // Another address has an allowance of its own.
  listener->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "calm"}});
  EXPECT_EQ((*listener->Receive())["messages"][0], "calm");
  // And a player behind the flooded address still has its own allowance elsewhere.
  auto elsewhere = Connect(accounts[0].token, "", "127.0.0.3");
  ASSERT_EQ((*elsewhere->Receive())["op"], "connected");
  elsewhere->Send({{"op", "sendPrivate"}, {"to", "bob"}, {"message", "from elsewhere"}});
  EXPECT_EQ((*elsewhere->Receive())["delivered"], 1);
  EXPECT_EQ((*listener->Receive())["message"], "from elsewhere");
}

TEST_P(ChatTest, SigningOutEndsTheChatConnectionsOfThatSessionOnly) {
  const Account ann = Player("ann");
  // A second session of the same player, as a second device signs in.
  const HttpResult signedIn =
      client->Send("POST", "/auth/signin",
                   json{{"email", "ann@example.com"}, {"password", "correct horse"}}.dump());
  ASSERT_EQ(signedIn.status, 200) << signedIn.body;
  const std::string otherToken = signedIn.Json()["token"];
  auto first = Joined(ann, "ann");
  auto firstAgain = Joined(ann, "ann");  // the same session on two sockets
  auto other = Joined(Account{ann.uid, otherToken}, "ann");
  auto bob = Joined(Player("bob"), "bob");

  ASSERT_EQ(client->Send("POST", "/auth/signout", "", ann.token).status, 200);
  for (WsClient* peer : {first.get(), firstAgain.get()}) {
    const auto answer = peer->Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (json{{"op", "disconnected"}, {"cause", "SignedOut"}}));
    EXPECT_TRUE(peer->WaitClosed());
  }
  // The other session chats on, and bob hears from it alone.
  EXPECT_FALSE(other->TryReceive(milliseconds(200))) << "the other session was told nothing";
  other->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "still here"}});
  EXPECT_EQ((*other->Receive())["messages"][0], "still here");
  EXPECT_EQ((*bob->Receive())["messages"][0], "still here");
  EXPECT_FALSE(bob->TryReceive(milliseconds(200)));
  EXPECT_TRUE(
      Eventually([&] { return Metrics().find("quarzel_chat_connections 2") != std::string::npos; },
                 milliseconds(20)))
      << "the ended connections are forgotten";
  // Bob's private messages to ann reach the open session only.
  bob->Send({{"op", "sendPrivate"}, {"to", "ann"}, {"message", "psst"}});
  EXPECT_EQ((*bob->Receive())["delivered"], 1);
  EXPECT_EQ((*other->Receive())["message"], "psst");
}

TEST_P(ChatTest, HostileFramesAreEachRefusedWithTheirCode) {
  auto a = Joined(Player("ann"), "ann");
  struct Case {
    std::string name;
    std::string frame;
    std::string code;
  };
  // These are raw frames, since several of them could not be built as a JSON request. A wrong type
  // gets the code of the field it is in: InvalidChannel for the channel, InvalidUserName for the
  // addressee, BadMessage for the text. The last row has a worthless token but is answered
  // AlreadyConnected, so the connection's state decides and not the token.
  const Case cases[] = {
      {"not JSON", "hello", "BadMessage"},
      {"JSON array", "[1,2]", "BadMessage"},
      {"no op", R"({"channel":"RegionChannel"})", "BadMessage"},
      {"op a number", R"({"op":7})", "BadMessage"},
      {"unknown op", R"({"op":"becomeAdmin"})", "UnknownOperation"},
      {"message a number", R"({"op":"publish","channel":"RegionChannel","message":5})",
       "BadMessage"},
      {"message missing", R"({"op":"publish","channel":"RegionChannel"})", "BadMessage"},
      {"message an object", R"({"op":"sendPrivate","to":"bob","message":{"a":1}})", "BadMessage"},
      {"channel a list", R"({"op":"subscribe","channel":["RegionChannel"]})", "InvalidChannel"},
      {"channel missing", R"({"op":"publish","message":"x"})", "InvalidChannel"},
      {"to a number", R"({"op":"sendPrivate","to":3,"message":"x"})", "InvalidUserName"},
      {"second connect", R"({"op":"connect","token":"0000"})", "AlreadyConnected"},
  };
  for (const Case& c : cases) {
    a->SendText(c.frame);
    EXPECT_EQ(Code(a->Receive()), c.code) << c.name;
    // Keeps the frames under the rate, so that RateLimited cannot take the place of the code a row
    // expects.
    std::this_thread::sleep_for(milliseconds(550));
  }
  // A frame past the WebSocket limit, and a text frame that is not UTF-8, end the
  // connection at the WebSocket layer; the service keeps serving.
  a->SendText(std::string(std::size_t{70} * 1024, 'x'));
  EXPECT_TRUE(a->WaitClosed());
  auto c = Joined(Player("cid"), "cid");
  // The byte FF never occurs in valid UTF-8. The frame is written by hand because the JSON library
  // refuses to dump such a string.
  c->SendText("{\"op\":\"publish\",\"channel\":\"RegionChannel\",\"message\":\"\xFF\"}");
  EXPECT_TRUE(c->WaitClosed());
  auto b = Joined(Player("bob"), "bob");
  b->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "still here"}});
  EXPECT_EQ((*b->Receive())["messages"][0], "still here");
}

TEST_P(ChatTest, StoppingTheServerTellsEveryConnection) {
  auto a = Joined(Player("ann"), "ann");
  StopServer();
  // The goodbye can still be read after StopServer has returned. It is compared whole, and the
  // close must follow it.
  const auto answer = a->Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (json{{"op", "disconnected"}, {"cause", "ServerShutdown"}}));
  EXPECT_TRUE(a->WaitClosed());
}

// Sessions and user names come from the store, so the whole suite runs against each of the two.
INSTANTIATE_TEST_SUITE_P(Sqlite, ChatTest, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, ChatTest, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
}  // namespace quarzel::server::testing
