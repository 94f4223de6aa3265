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

// Checks who receives which chat message, under which name, and what the service refuses. Tests
// create accounts and player records over HTTP, then open WebSockets that connect with a session
// token, subscribe to a channel and publish. Answers and chat messages arrive on the same
// connection in one stream, so each test reads them in the order it expects. Requests are limited
// in rate per connection, which is why the longer tests pause between sends. The metrics page
// serves as a second witness to what the service counted.
class ChatTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure())
      return;
    StartServer();
    client = std::make_unique<HttpClient>(Port());
  }
  void TearDown() override {
    client.reset();
    BackendTest::TearDown();
  }

  // An account with its player record, as registration leaves it.
  Account Player(const std::string& name) {
    Account account = SignUp(*client, name + "@example.com");
    // The username written here is the name the service later reports for the account. An account
    // without this record cannot chat.
    const HttpResult written = client->Put(
        "/db/users/" + account.uid,
        json{{"username", name}, {"email", name + "@example.com"}}.dump(), account.token);
    EXPECT_EQ(written.status, 200) << written.body;
    return account;
  }

  // A connection signed in with `token`; `claimed` is the name the client says it has.
  std::unique_ptr<WsClient> Connect(const std::string& token, const std::string& claimed = "") {
    auto peer = std::make_unique<WsClient>(Port(), "/chat");
    json connect = {{"op", "connect"}, {"token", token}, {"appId", "quarzel"}, {"appVersion", "1"}};
    if (!claimed.empty())
      connect["userId"] = claimed;
    // The answer is left unread, so that callers can look at a refusal as well as a success.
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

  std::unique_ptr<HttpClient> client;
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
  // Taken before the connection exists, so the measured time covers the whole life of its
  // allowance and the upper bound cannot come out too low.
  const auto started = ChatService::Clock::now();
  auto a = Joined(ann, "ann");
  auto listener = Joined(Player("bob"), "bob");
  // The burst is spent (connect and subscribe took two), then requests are refused.
  int accepted = 0;
  int limited = 0;
  bool flooded = false;
  // Each publish waits for its answer, and that answer falls in one of three groups: accepted,
  // limited or the final disconnect. 40 only keeps the loop from running on if the disconnect
  // never comes.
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
  // Rounded up, because part of a token may have been there already. Even a burst that took almost
  // no time is allowed one.
  const int refilled =
      std::max(1, static_cast<int>(std::ceil(took * ChatService::requestsPerSecond)));
  // A burst of ten less the two requests made by Joined leaves eight that must get through.
  EXPECT_GE(accepted, 8);
  EXPECT_LE(accepted, 8 + refilled) << "burst took " << took << " s";
  // A token refilled on the way may let one more through and restart the count.
  EXPECT_GE(limited, ChatService::floodRefusals - 1);
  EXPECT_TRUE(flooded);
  EXPECT_TRUE(a->WaitClosed());
  const std::string metrics = Metrics();
  EXPECT_NE(metrics.find("quarzel_chat_refusals_total{cause=\"Flooding\"} 1"), std::string::npos);
  // Read after the close was seen, so the flooder's connection should be gone from the count.
  EXPECT_NE(metrics.find("quarzel_chat_connections 1"), std::string::npos) << "only the listener";
  int heard = 0;
  // Reads until nothing comes for 300 ms. The listener must have heard exactly the accepted
  // messages.
  while (listener->Receive(milliseconds(300)))
    ++heard;
  EXPECT_EQ(heard, accepted) << "refused messages went nowhere";
  // The player may come back and chat again.
  auto again = Joined(ann, "ann");
  again->Send({{"op", "publish"}, {"channel", "RegionChannel"}, {"message", "sorry"}});
  EXPECT_EQ((*again->Receive())["messages"][0], "sorry");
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
