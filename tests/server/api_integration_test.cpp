// The real server on a loopback port, spoken to over HTTP and WebSocket, on both stores.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <thread>

#include "server/auth/secrets.h"
#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/ws_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

// Drives a running server through its public endpoints and checks the status, the error code and
// what is stored afterwards. Each test signs up the accounts it needs and acts with their tokens,
// and the administrator's credential is kept for reads and writes that players are refused. The
// two instantiations at the end run every test once per store, so an expectation has to hold on
// both. The client is bound to the server's port, so a test that restarts the server has to build
// a new client before its next request.
class ApiTest : public ServedBackendTest {
 protected:
  // Everything stored, as the administrator sees it.
  json Snapshot() {
    const HttpResult r = client->Get("/db", adminCredential);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns json.
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json();
  }
};

TEST_P(ApiTest, SignUpSignInAndSignOut) {
  const Account ann = SignUp(*client, "Ann.Lee@Example.com", "s3cret-pass");
  ASSERT_FALSE(ann.uid.empty());
  EXPECT_EQ(ann.token.size(), 64u);

  // The address differs from the first only in letter case and the password is another one, so the
  // 409 can come from the e-mail alone.
  const HttpResult again = client->Send(
      "POST", "/auth/signup", R"({"email":"ann.lee@EXAMPLE.com","password":"other-pass"})");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.ErrorCode(), "EmailExists");

  const HttpResult in = client->Send("POST", "/auth/signin",
                                     R"({"email":"ANN.LEE@example.COM","password":"s3cret-pass"})");
  ASSERT_EQ(in.status, 200) << in.body;
  EXPECT_EQ(in.Json()["uid"], ann.uid) << "e-mail identity ignores letter case";
  const std::string second = in.Json()["token"];
  EXPECT_NE(second, ann.token);

  // Only the case of the last letter differs: unlike the e-mail, the password is compared exactly.
  const HttpResult wrong = client->Send(
      "POST", "/auth/signin", R"({"email":"ann.lee@example.com","password":"s3cret-pasS"})");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.ErrorCode(), "InvalidCredentials");
  // An unknown address answers with the same status and code as a wrong password, so the reply
  // does not tell whether an account exists.
  const HttpResult unknown = client->Send(
      "POST", "/auth/signin", R"({"email":"nobody@example.com","password":"s3cret-pass"})");
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(unknown.ErrorCode(), "InvalidCredentials");

  EXPECT_EQ(client->Get("/auth/me", ann.token).Json()["uid"], ann.uid);
  // Sign-out ends the session of the token it is sent with. The token from the sign-in above
  // belongs to the same account and has to outlive it.
  EXPECT_EQ(client->Send("POST", "/auth/signout", "", ann.token).status, 200);
  EXPECT_EQ(client->Get("/db/users", ann.token).status, 401) << "a signed-out token is dead";
  EXPECT_EQ(client->Get("/db/users", second).status, 200) << "other sessions live on";

  struct BadSignUp {
    std::string body;
    std::string code;
  };
  // All rows answer 400, so the code is what tells them apart. The rows with a bad e-mail carry a
  // long enough password, and the row with a weak password a good e-mail, so one rule is tested at
  // a time. MissingField also covers a field of the wrong type and a body that is JSON but no
  // object; InvalidJson is left for text that does not parse.
  const BadSignUp bad[] = {
      {R"({"email":"no-at-sign","password":"longenough"})", "InvalidEmail"},
      {R"({"email":"a@b","password":"longenough"})", "InvalidEmail"},
      {R"({"email":"a b@c.com","password":"longenough"})", "InvalidEmail"},
      {R"({"email":"ok@c.com","password":"short"})", "WeakPassword"},
      {R"({"email":"ok@c.com"})", "MissingField"},
      {R"({"email":5,"password":"longenough"})", "MissingField"},
      {R"(["ok@c.com","longenough"])", "MissingField"},
      {"email=ok@c.com", "InvalidJson"},
  };
  for (const BadSignUp& b : bad) {
    const HttpResult r = client->Send("POST", "/auth/signup", b.body);
    EXPECT_EQ(r.status, 400) << b.body;
    EXPECT_EQ(r.ErrorCode(), b.code) << b.body;
  }
}

// The paths, keys and JSON forms the game's BackendManager writes and reads.
TEST_P(ApiTest, PlayerRecordCountersMatchesAndSettings) {
  // Kept in a variable because the end of the test searches the whole database dump for this exact
  // text.
  const std::string password = "pass-word-77";
  const Account ann = SignUp(*client, "ann@example.com", password);
  const Account bob = SignUp(*client, "bob@example.com");
  const std::string node = "/db/users/" + ann.uid;

  const std::string user =
      R"({"username":"ann","totalGamesPlayed":0,"wins":0,"email":"ann@example.com","TotalEarnedCoins":0,"coins":0})";
  ASSERT_EQ(client->Put(node, user, ann.token).status, 200);
  const json stored = client->Get(node, ann.token).Json();
  EXPECT_EQ(stored, json::parse(user));
  EXPECT_EQ(stored.size(), 6u);

  struct Counter {
    std::string key;
    int value;
  };
  // The user record above already holds four of these keys as 0, while MasterWins and MasterLose
  // are new, so the same PUT on a child path has to both overwrite and create. Reading back with
  // bob's token shows that a player's node is readable by other players.
  for (const Counter& c :
       {Counter{"coins", 90}, Counter{"TotalEarnedCoins", 30}, Counter{"MasterWins", 1},
        Counter{"MasterLose", 2}, Counter{"totalGamesPlayed", 3}, Counter{"wins", 1}}) {
    ASSERT_EQ(client->Put(node + "/" + c.key, std::to_string(c.value), ann.token).status, 200);
    EXPECT_EQ(client->Get(node + "/" + c.key, bob.token).Json(), c.value) << c.key;
  }
  EXPECT_TRUE(client->Get(node + "/avatarWidth", ann.token).Json().is_null())
      << "a missing node reads as null";

  const std::string match =
      R"({"coinsBefore":100,"coinsAfter":120,"matchWinOrLose":"Win","playWithBotorPlayer":"Bot","entryFee":10,"time":"12/22/2026 9:30:00 PM"})";
  // Keys made of digits alone must stay object keys. If they came back as array positions, the
  // lookup by string below would throw.
  const std::string keyNew = "3155378975999999999";
  const std::string keyOld = "3155378975989999999";
  // Dumping json(match) wraps the text in a JSON string and escapes its quotes, so {"entryFee":10}
  // travels as "{\"entryFee\":10}". Sending match itself would store an object, and the is_string
  // check below would fail.
  ASSERT_EQ(client->Put(node + "/Matches/" + keyNew, json(match).dump(), ann.token).status, 200);
  ASSERT_EQ(client->Put(node + "/Matches/" + keyOld, json(match).dump(), ann.token).status, 200);
  const json matches = client->Get(node + "/Matches", ann.token).Json();
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_TRUE(matches[keyNew].is_string()) << "a MatchData stays a JSON string";
  EXPECT_EQ(json::parse(matches[keyNew].get<std::string>())["entryFee"], 10);

  // The admin entries: seeded, readable by players, and a text number stays text.
  EXPECT_EQ(client->Get("/db/gameSettings/playMasterTimer", ann.token).Json(), 15);
  EXPECT_EQ(client->Get("/db/MaxMastermodeLimit", bob.token).Json(), 1000);
  ASSERT_EQ(client->Put("/db/gameSettings/playMasterTimer", "\"25\"", adminCredential).status, 200);
  EXPECT_EQ(client->Get("/db/gameSettings", ann.token).Json()["playMasterTimer"], "25");

  // The leaderboard read: every player's node.
  ASSERT_EQ(
      client
          ->Put(
              "/db/users/" + bob.uid,
              R"({"username":"bob","totalGamesPlayed":4,"wins":2,"email":"bob@example.com","coins":0})",
              bob.token)
          .status,
      200);
  const json users = client->Get("/db/users", bob.token).Json();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[bob.uid]["wins"], 2);
  // The 90 is from the counter loop: bob's write to his own node has left ann's as it was.
  EXPECT_EQ(users[ann.uid]["coins"], 90);

  // Even the administrator's read of the root must show neither a password field nor the
  // password's text.
  const std::string everything = Snapshot().dump();
  EXPECT_EQ(everything.find("password"), std::string::npos);
  EXPECT_EQ(everything.find(password), std::string::npos);
}

TEST_P(ApiTest, AvatarUploadedAndReadBackByteExact) {
  const Account ann = SignUp(*client, "ann@example.com");
  const Account bob = SignUp(*client, "bob@example.com");
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  // The values 0 to 250 bring in NUL, CR, LF and bytes above 0x7F. The pattern repeats every 251
  // bytes, which does not line up with power-of-two buffer sizes, so a dropped or doubled block
  // would show in the comparison.
  for (int i = 0; i < 20000; ++i)
    jpeg += static_cast<char>(i % 251);
  // The length is given because the literal begins with a NUL: without the 5, the string
  // constructor would stop there and append nothing. The whole body is 4 + 20000 + 5 = 20009
  // bytes.
  jpeg += std::string("\0\r\n\xFF\xD9", 5);
  const std::string object = "/files/avatarPicture/" + ann.uid;
  const HttpResult put =
      client->Send("PUT", object, jpeg, ann.token, {{"Content-Type", "image/jpeg"}});
  ASSERT_EQ(put.status, 200) << put.body;
  EXPECT_EQ(put.Json()["size"], jpeg.size());
  for (const std::string& reader : {ann.token, bob.token}) {
    const HttpResult got = client->Get(object, reader);
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.body, jpeg);
    EXPECT_EQ(got.headers.at("Content-Type"), "image/jpeg");
  }
  // Bob has uploaded nothing. A missing file is a 404, whereas a missing database node reads as
  // null.
  EXPECT_EQ(client->Get("/files/avatarPicture/" + bob.uid, ann.token).status, 404);
}

TEST_P(ApiTest, HostileRequestsAreRefusedAndChangeNothing) {
  const Account ann = SignUp(*client, "ann@example.com");
  const Account bob = SignUp(*client, "bob@example.com");
  ASSERT_EQ(
      client->Put("/db/users/" + ann.uid, R"({"username":"ann","coins":5})", ann.token).status,
      200);
  ASSERT_EQ(client
                ->Send("PUT", "/files/avatarPicture/" + ann.uid, "ann-picture", ann.token,
                       {{"Content-Type", "image/png"}})
                .status,
            200);
  // Taken after the set-up writes and before the first hostile request, so any difference at the
  // end was made by one of the cases.
  const json before = Snapshot();

  const std::string forged = Secrets::RandomHex(32);
  const std::string own = "/db/users/" + bob.uid;
  // Used both as a path segment and as a key in a body, which are refused with different codes,
  // InvalidPath and InvalidKey.
  const std::string longKey(769, 'k');
  // Builds valid, balanced JSON, so that the refusal is for depth and not for syntax. Two rounds
  // instead of 40 would give {"a":{"a":1}}.
  std::string deep;
  for (int i = 0; i < 40; ++i)
    deep += "{\"a\":";
  deep += "1" + std::string(40, '}');
  struct Case {
    std::string name;
    std::string method;
    std::string target;
    std::string body;
    std::string token;
    int status;
    std::string code;
  };
  // The rows for malformed paths and bodies use bob's valid token and start from his own node, so
  // a permission refusal cannot hide the check they are meant for. The patch row names its victim
  // in a body key, ann's uid followed by /coins, so rights have to be checked on the joined path
  // and not only on the URL. The dot-dot row expects 400 and not 403: such a path is refused as
  // malformed, not resolved to ann's node.
  const Case cases[] = {
      {"no token", "PUT", own + "/coins", "1", "", 401, "NotSignedIn"},
      {"no token read", "GET", "/db/users", "", "", 401, "NotSignedIn"},
      {"forged token", "PUT", own + "/coins", "1", forged, 401, "InvalidToken"},
      {"garbage token", "GET", "/db/users", "", "not-a-token", 401, "InvalidToken"},
      {"other player's node", "PUT", "/db/users/" + ann.uid + "/coins", "999", bob.token, 403,
       "PermissionDenied"},
      {"other player's node by patch", "PATCH", "/db/users", "{\"" + ann.uid + "/coins\":999}",
       bob.token, 403, "PermissionDenied"},
      {"delete other player", "DELETE", "/db/users/" + ann.uid, "", bob.token, 403,
       "PermissionDenied"},
      {"replace all users", "PUT", "/db/users", "{}", bob.token, 403, "PermissionDenied"},
      {"admin entry", "PUT", "/db/gameSettings/playMasterTimer", "1", bob.token, 403,
       "PermissionDenied"},
      {"admin limit", "PUT", "/db/MaxMastermodeLimit", "1", bob.token, 403, "PermissionDenied"},
      {"other player's picture", "PUT", "/files/avatarPicture/" + ann.uid, "evil", bob.token, 403,
       "PermissionDenied"},
      {"picture outside the folder", "PUT", "/files/other/" + bob.uid, "x", bob.token, 403,
       "PermissionDenied"},
      {"read the root", "GET", "/db", "", bob.token, 403, "PermissionDenied"},
      {"dot-dot", "PUT", own + "/../" + ann.uid + "/coins", "1", bob.token, 400, "InvalidPath"},
      {"escaped dot-dot", "PUT", own + "/%2E%2E/x", "1", bob.token, 400, "InvalidPath"},
      {"escaped slash", "PUT", own + "/a%2Fb", "1", bob.token, 400, "InvalidPath"},
      {"empty segment", "PUT", own + "//coins", "1", bob.token, 400, "InvalidPath"},
      {"trailing slash", "PUT", own + "/coins/", "1", bob.token, 400, "InvalidPath"},
      {"control character", "PUT", own + "/co%01ins", "1", bob.token, 400, "InvalidPath"},
      {"delete character", "PUT", own + "/co%7Fins", "1", bob.token, 400, "InvalidPath"},
      {"bad escape", "PUT", own + "/co%zzins", "1", bob.token, 400, "InvalidPath"},
      {"over-long key", "PUT", own + "/" + longKey, "1", bob.token, 400, "InvalidPath"},
      {"over-long key in body", "PUT", own, "{\"" + longKey + "\":1}", bob.token, 400,
       "InvalidKey"},
      {"dot in body key", "PUT", own, R"({"a.b":1})", bob.token, 400, "InvalidKey"},
      {"not JSON", "PUT", own, "{username: bob}", bob.token, 400, "InvalidJson"},
      {"empty body", "PUT", own, "", bob.token, 400, "InvalidJson"},
      {"nested too deep", "PUT", own, deep, bob.token, 400, "TooDeep"},
      {"patch with a non-object", "PATCH", own, "[1,2]", bob.token, 400, "InvalidValue"},
      {"unknown endpoint", "GET", "/admin", "", bob.token, 404, "NotFound"},
      {"wrong method", "POST", own, "1", bob.token, 405, "MethodNotAllowed"},
      {"push without admin", "POST", "/push/send", R"({"topic":"/topics/NewRoom"})", bob.token, 403,
       "AdminOnly"},
  };
  for (const Case& c : cases) {
    const HttpResult r = client->Send(c.method, c.target, c.body, c.token);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(r.ErrorCode(), c.code) << c.name << ": " << r.body;
    EXPECT_TRUE(r.Json().is_object()) << c.name << " answers JSON";
  }
  // One comparison covers all the cases: a request that was answered with an error but still wrote
  // something shows up here. The picture is read through /files and so gets its own check.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(client->Get("/files/avatarPicture/" + ann.uid, bob.token).body, "ann-picture");
  // Sign-up alone leaves no node, and bob had the right to write this one, so null shows that none
  // of the refused bodies was stored even in part.
  EXPECT_EQ(client->Get("/db/users/" + bob.uid, bob.token).Json(), nullptr);
}

TEST_P(ApiTest, UploadsAreLimitedTo50MiB) {
  const Account ann = SignUp(*client, "ann@example.com");
  const std::string object = "/files/avatarPicture/" + ann.uid;
  // 50 << 20 is 52,428,800 bytes. The limit is inclusive: this size is accepted and one byte more
  // is refused.
  const std::string atLimit(std::size_t{50} << 20, 'j');
  const std::map<std::string, std::string> jpeg{{"Content-Type", "image/jpeg"}};
  ASSERT_EQ(client->Send("PUT", object, atLimit, ann.token, jpeg).status, 200);
  const HttpResult over = client->Send("PUT", object, atLimit + "x", ann.token, jpeg);
  EXPECT_EQ(over.status, 413);
  EXPECT_EQ(over.ErrorCode(), "TooLarge");
  const HttpResult back = client->Get(object, ann.token);
  EXPECT_EQ(back.body.size(), atLimit.size()) << "the refused upload replaced nothing";
  // 9 << 20 is 9,437,184 letters plus two quotes, far below the limit for files, so database
  // values have a smaller limit of their own.
  const HttpResult bigJson = client->Send("PUT", "/db/users/" + ann.uid + "/x",
                                          "\"" + std::string(9 << 20, 'a') + "\"", ann.token);
  EXPECT_EQ(bigJson.status, 413);
}

TEST_P(ApiTest, SignInFloodsAreThrottled) {
  SignUp(*client, "ann@example.com", "right-password");
  int refused = 0;
  for (int i = 0; i < 5; ++i) {
    const HttpResult r = client->Send(
        "POST", "/auth/signin",
        R"({"email":"ann@example.com","password":"guess-)" + std::to_string(i) + "\"}");
    EXPECT_EQ(r.status, 401);
    refused += r.status == 401;
  }
  EXPECT_EQ(refused, 5);
  // The address is written in another letter case than in the five guesses, so the lock has to
  // follow the account and not the spelling.
  const HttpResult locked = client->Send(
      "POST", "/auth/signin", R"({"email":"ANN@example.com","password":"right-password"})");
  EXPECT_EQ(locked.status, 429) << "even the right password waits out the lock";
  EXPECT_EQ(locked.ErrorCode(), "TooManyAttempts");

  // Spraying many accounts from one address hits the per-address limit.
  int throttled = 0;
  // Every address is new, so the lock on a single account cannot be what answers 429. The loop
  // stops at the first one, which leaves throttled at 0 or 1. The sign-ins above came from the
  // same address, so the test asks only that the limit is met within 40 tries, not at which one.
  for (int i = 0; i < 40 && throttled == 0; ++i) {
    const HttpResult r = client->Send(
        "POST", "/auth/signin",
        R"({"email":"user)" + std::to_string(i) + R"(@example.com","password":"whatever1"})");
    if (r.status == 429)
      ++throttled;
  }
  EXPECT_EQ(throttled, 1);
  EXPECT_NE(client->Get("/metrics").body.find("quarzel_signin_throttled_total"), std::string::npos);
}

TEST_P(ApiTest, PushReachesSubscribedConnectedDevicesOnly) {
  WsClient subscribed(Port(), "/push");
  subscribed.Send({{"op", "register"}});
  const auto token = subscribed.Receive();
  ASSERT_TRUE(token && (*token)["op"] == "token") << (token ? token->dump() : "nothing");
  subscribed.Send({{"op", "subscribe"}, {"topic", "/topics/NewRoom"}});
  EXPECT_EQ((*subscribed.Receive())["op"], "subscribed");

  // This device ends up registered but without a subscription, as both of its attempts are
  // refused: the first comes before registering, the second lacks the /topics/ prefix. The last
  // check of the test relies on that state.
  WsClient other(Port(), "/push");
  other.Send({{"op", "subscribe"}, {"topic", "/topics/NewRoom"}});
  EXPECT_EQ((*other.Receive())["code"], "NotRegistered");
  other.Send({{"op", "register"}});
  // Takes the answer to register off the connection, so that the next Receive reads the answer to
  // subscribe.
  other.Receive();
  other.Send({{"op", "subscribe"}, {"topic", "NewRoom"}});
  EXPECT_EQ((*other.Receive())["code"], "InvalidTopic");

  const std::string message =
      R"({"topic":"/topics/NewRoom","notification":{"title":"First Notification","body":"You are doing greate job"},"data":{"score":"850","time":"2:45"}})";
  EXPECT_EQ(client->Send("POST", "/push/send", message).status, 401);
  const HttpResult sent = client->Send("POST", "/push/send", message, adminCredential);
  ASSERT_EQ(sent.status, 200) << sent.body;
  // Two devices are connected and one is subscribed, so the count is of subscribers and not of
  // connections.
  EXPECT_EQ(sent.Json()["delivered"], 1);
  const auto delivered = subscribed.Receive();
  ASSERT_TRUE(delivered);
  EXPECT_EQ((*delivered)["from"], "/topics/NewRoom");
  EXPECT_EQ((*delivered)["notification"]["title"], "First Notification");
  EXPECT_EQ((*delivered)["notification"]["body"], "You are doing greate job");
  EXPECT_EQ((*delivered)["data"], (json{{"score", "850"}, {"time", "2:45"}}));
  EXPECT_EQ((*delivered)["messageId"], sent.Json()["messageId"]);

  // The same device reconnecting with its token keeps its subscription.
  const std::string deviceToken = (*token)["token"];
  {
    WsClient again(Port(), "/push");
    again.Send({{"op", "register"}, {"token", deviceToken}});
    EXPECT_EQ((*again.Receive())["token"], deviceToken);
    // Still 1 although the first socket has not been closed by the test: the new connection takes
    // the device's place and does not add a second receiver. It has sent no subscribe, so the
    // subscription belongs to the token and not to the socket.
    ASSERT_EQ(client->Send("POST", "/push/send", message, adminCredential).Json()["delivered"], 1);
    EXPECT_EQ((*again.Receive())["notification"]["title"], "First Notification");
  }
  // Data values have to be strings: "850" was delivered above, and the number 850 is refused.
  const HttpResult badData = client->Send(
      "POST", "/push/send", R"({"topic":"/topics/NewRoom","data":{"score":850}})", adminCredential);
  EXPECT_EQ(badData.status, 400);
  EXPECT_FALSE(other.Receive(std::chrono::milliseconds(200))) << "unsubscribed devices get nothing";
}

TEST_P(ApiTest, RoomServiceConnectsPerRegionAndAnswersPings) {
  // The three refusals below leave the socket open, as the connect that succeeds later goes over
  // the same one. The list of regions can be asked for before connecting.
  WsClient room(Port(), "/rooms");
  room.Send({{"op", "ping"}, {"id", 1}});
  EXPECT_EQ((*room.Receive())["code"], "NotConnected");
  room.Send({{"op", "connect"}, {"region", "mars"}});
  EXPECT_EQ((*room.Receive())["code"], "UnknownRegion");
  room.SendText("{not json");
  EXPECT_EQ((*room.Receive())["code"], "BadMessage");
  room.Send({{"op", "regions"}});
  // The extra parentheses keep the preprocessor from taking the commas inside the braces for macro
  // arguments. The result is an array, so the order of the regions counts too.
  EXPECT_EQ((*room.Receive())["regions"], (json{"eu", "us", "usw", "asia", "jp", "sa"}));

  room.Send({{"op", "connect"}, {"region", "us"}});
  const auto connected = room.Receive();
  ASSERT_TRUE(connected);
  EXPECT_EQ((*connected)["op"], "connected");
  EXPECT_EQ((*connected)["region"], "us");

  room.Send({{"op", "ping"}, {"id", 7}, {"sent", 123456}});
  const auto pong = room.Receive();
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["op"], "pong");
  EXPECT_EQ((*pong)["id"], 7);
  EXPECT_EQ((*pong)["sent"], 123456);
  room.Send({{"op", "jump"}});
  EXPECT_EQ((*room.Receive())["code"], "UnknownOperation");

  room.Send({{"op", "disconnect"}});
  const auto bye = room.Receive();
  ASSERT_TRUE(bye);
  EXPECT_EQ((*bye)["op"], "disconnected");
  EXPECT_EQ((*bye)["cause"], "ClientRequest");
  EXPECT_TRUE(room.WaitClosed());

  // The region may also come with the upgrade; a stopping server says goodbye.
  WsClient eu(Port(), "/rooms?region=eu");
  // Nothing was sent on this socket: with the region in the URL, the server sends the connected
  // message by itself.
  EXPECT_EQ((*eu.Receive())["region"], "eu");
  StopServer();
  // Read after the stop, so the server has to send its goodbye before it closes the socket.
  const auto shutdown = eu.Receive();
  ASSERT_TRUE(shutdown);
  EXPECT_EQ((*shutdown)["cause"], "ServerShutdown");
}

TEST_P(ApiTest, OversizedOrUnknownWebSocketTrafficIsRefused) {
  {
    WsClient flood(Port(), "/rooms?region=eu");
    flood.Receive();
    flood.SendText(std::string(std::size_t{70} * 1024, 'x'));  // over the 64 KiB frame limit
    EXPECT_TRUE(flood.WaitClosed()) << "an oversized frame closes the connection";
  }
  WsClient push(Port(), "/push");
  // Unlike the oversized frame, a bad token gets an error and the connection stays open, as the
  // next message is answered on it. That one is valid JSON but not an object, which makes it a
  // BadMessage.
  push.Send({{"op", "register"}, {"token", "not-hex"}});
  EXPECT_EQ((*push.Receive())["code"], "InvalidToken");
  push.SendText("[1,2,3]");
  EXPECT_EQ((*push.Receive())["code"], "BadMessage");
  // The constructor performs the upgrade, so a refused one surfaces as an exception.
  EXPECT_THROW(WsClient(Port(), "/nowhere"), std::exception) << "no service, no upgrade";
  WsClient stillServing(Port(), "/rooms?region=asia");
  EXPECT_EQ((*stillServing.Receive())["op"], "connected");
}

TEST_P(ApiTest, HealthAndMetrics) {
  const HttpResult health = client->Get("/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.Json()["status"], "ok");
  EXPECT_EQ(health.Json()["store"], GetParam() == Backend::Sqlite ? "sqlite" : "postgresql");
  const HttpResult metrics = client->Get("/metrics");
  EXPECT_EQ(metrics.status, 200);
  EXPECT_NE(metrics.headers.at("Content-Type").find("text/plain"), std::string::npos);
  EXPECT_NE(metrics.body.find("# TYPE quarzel_http_requests_total counter"), std::string::npos);
  // Counts the /health request made above, so that request has to come before /metrics is read.
  // The match also fixes the order of the labels.
  EXPECT_NE(metrics.body.find("route=\"health\",method=\"GET\",status=\"200\""), std::string::npos);
}

TEST_P(ApiTest, ServesThePrivacyPolicyPage) {
  const HttpResult page = client->Get("/privacy-policy");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.headers.at("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page.body.find("<h1>Quarzel privacy policy</h1>"), std::string::npos);
  EXPECT_EQ(client->Send("POST", "/privacy-policy", "").status, 405);
}

TEST_P(ApiTest, StoppingFinishesTheRequestInFlight) {
  // launch::async forces a thread of its own. With the default policy the call could be put off
  // until get(), and the sign-up would never be in flight while the server stops. The thread has
  // its own client and a copy of the port, so it shares nothing with the test's client.
  auto pending = std::async(std::launch::async, [port = Port()] {
    HttpClient own(port);
    return own.Send("POST", "/auth/signup",
                    R"({"email":"late@example.com","password":"in-flight"})");
  });
  // The stop begins while the sign-up is being answered (its password hash takes a while).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool begun = false;
  // Ends when the request is seen, when it has already been answered, or after ten seconds. In the
  // last two cases begun stays false and the assertion below fails, so the test cannot pass
  // without having stopped the server in mid-request.
  while (!begun && std::chrono::steady_clock::now() < deadline &&
         pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    begun = server->RequestsInFlight() > 0;
    std::this_thread::yield();
  }
  ASSERT_TRUE(begun) << "the sign-up was never seen in flight";
  StopServer();
  // Waits for the thread and rethrows what it threw, so a connection cut by the stop fails the
  // test here.
  const HttpResult r = pending.get();
  ASSERT_EQ(r.status, 201) << r.body;
  StartServer();
  // The old client was made for the port of the stopped server. Signing in through the new server
  // shows that the account reached the store and was not merely answered.
  client = std::make_unique<HttpClient>(Port());
  const HttpResult in = client->Send("POST", "/auth/signin",
                                     R"({"email":"late@example.com","password":"in-flight"})");
  EXPECT_EQ(in.status, 200) << "an answered sign-up was kept";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ApiTest, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, ApiTest, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
}  // namespace quarzel::server::testing
