// Requests built as an attacker would: framing a proxy would read differently, uploads and
// numbers the store must not keep, bodies from callers nobody let in, floods of
// connections, silence and parallel guesses. Each class is a table; every input is
// answered as stated, the store is unchanged and the server keeps serving.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "server/auth/secrets.h"
#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/raw_connection.h"
#include "tests/server/support/ws_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The status code of the first answer in raw bytes, 0 when there is none.
int FirstStatus(const std::string& reply) {
  // In "HTTP/1.1 200" the code starts at offset 9 and ends at 12, so anything shorter has no
  // complete code. The 0 matches no status a test expects.
  if (reply.size() < 12 || reply.compare(0, 5, "HTTP/") != 0)
    return 0;
  return std::atoi(reply.substr(9, 3).c_str());
}

// Counts each "HTTP/1." in the bytes. A second one means the server took the bytes after a refused
// request for another request and answered it.
int CountAnswers(const std::string& reply) {
  int count = 0;
  for (std::size_t at = reply.find("HTTP/1."); at != std::string::npos;
       at = reply.find("HTTP/1.", at + 1)) {
    ++count;
  }
  return count;
}

// The JSON body after the headers of a raw answer.
json RawBody(const std::string& reply) {
  // A reply without a blank line gives null and a body that does not parse gives a discarded
  // value. Neither is an object, so a check fails on it without an exception from the parser.
  const std::size_t start = reply.find("\r\n\r\n");
  if (start == std::string::npos)
    return json();
  return json::parse(reply.substr(start + 4), nullptr, false);
}

// Holds one server and one keep-alive client for it. The tests compare a Snapshot from before the
// bad input with one from after it, and open RawConnection where the exact bytes or the closing of
// the connection matter.
class HostileHttpTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (!HasFatalFailure())
      Start([](ServerConfig&) {});
  }
  void TearDown() override {
    // The client goes first, so its connection is closed before the base fixture is torn down.
    client.reset();
    BackendTest::TearDown();
  }

  // Replaces the running server with one whose configuration the callback has changed. The old
  // client is dropped before the stop, and the new one is made after the start because it needs
  // the port of the new server. A test may call this again at its beginning.
  template <typename Adjust>
  void Start(Adjust adjust) {
    client.reset();
    StopServer();
    ServerConfig config = MakeConfig();
    adjust(config);
    StartServer(config);
    client = std::make_unique<HttpClient>(Port());
  }

  // Reads the whole database as administrator, so comparing two snapshots also shows writes that
  // landed somewhere unexpected.
  json Snapshot() {
    const HttpResult r = client->Get("/db", adminCredential);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json();
  }

  void ExpectServing() {
    // Uses a new connection, so the result does not depend on what happened to the shared
    // client's.
    HttpClient fresh(Port());
    EXPECT_EQ(fresh.Get("/health").status, 200) << "the server stopped answering";
  }

  std::unique_ptr<HttpClient> client;
};

// Bounds on what a client may hold; they do not depend on the store, so they run on one.
class ServerBoundsTest : public HostileHttpTest {};

TEST_P(HostileHttpTest, BodiesThatCannotBeFramedAreRefusedAndTheConnectionClosed) {
  const Account ann = SignUp(*client, "ann@example.com");
  const json before = Snapshot();
  // What a front proxy may take as the body, and this server as a second request.
  const std::string smuggled = "PUT /db/users/" + ann.uid +
                               "/coins HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ann.token +
                               "\r\nContent-Length: 3\r\n\r\n999";
  struct Case {
    std::string name;
    std::string version;
    std::string headers;
    int status;
  };
  // In the last case chunked comes last, so the end of the body is known but gzip is not
  // supported: 501. In the others the framing itself is unusable or contradictory, which is 400.
  const Case cases[] = {
      {"chunked, identity", "1.1", "Transfer-Encoding: chunked, identity\r\n", 400},
      {"xchunked", "1.1", "Transfer-Encoding: xchunked\r\n", 400},
      {"gzip", "1.1", "Transfer-Encoding: gzip\r\n", 400},
      {"identity", "1.1", "Transfer-Encoding: identity\r\n", 400},
      {"chunked then identity in two fields", "1.1",
       "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n", 400},
      {"chunked twice", "1.1", "Transfer-Encoding: chunked, chunked\r\n", 400},
      {"upper case then junk", "1.1", "Transfer-Encoding: CHUNKED, x\r\n", 400},
      {"chunked and Content-Length", "1.1", "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n",
       400},
      {"chunked in HTTP/1.0", "1.0", "Transfer-Encoding: chunked\r\n", 400},
      {"gzip, chunked", "1.1", "Transfer-Encoding: gzip, chunked\r\n", 501},
  };
  for (const Case& c : cases) {
    RawConnection raw(Port());
    // The second request sits right after the blank line, where a body would start. It carries a
    // valid token and Ann's own path, so if it were read as a request it would give a second
    // answer and set her coins to 999.
    raw.Send("POST /auth/signin HTTP/" + c.version + "\r\nHost: x\r\n" + c.headers + "\r\n" +
             smuggled);
    const std::string reply = raw.ReadUntilClosed(5s);
    EXPECT_EQ(FirstStatus(reply), c.status) << c.name << ": " << reply;
    EXPECT_EQ(CountAnswers(reply), 1) << c.name << ": the rest was read as another request";
    // ReadUntilClosed can also return because its time ran out, so the close is checked on its
    // own.
    EXPECT_TRUE(raw.WaitClosed(1s)) << c.name << ": the connection stays open";
  }

  // Each entry breaks one rule: a header without a colon, a request line without a target, a space
  // in the target, a length that is no number, two lengths that differ, a control character in a
  // value, and a chunk size that is not hexadecimal.
  const std::string malformed[] = {
      "GET /health HTTP/1.1\r\nHost x\r\n\r\n",
      "HELLO\r\n\r\n",
      "GET /he alth HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /health HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
      "GET /health HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxx",
      "GET /health HTTP/1.1\r\nX-Note: a\x01z\r\n\r\n",
      "POST /auth/signin HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
  };
  for (const std::string& request : malformed) {
    RawConnection raw(Port());
    raw.Send(request + smuggled);
    const std::string reply = raw.ReadUntilClosed(5s);
    EXPECT_EQ(FirstStatus(reply), 400) << request << ": " << reply;
    EXPECT_EQ(CountAnswers(reply), 1) << request;
    EXPECT_TRUE(RawBody(reply).is_object()) << request << " is told why in JSON";
    EXPECT_TRUE(raw.WaitClosed(1s)) << request;
  }

  // A well-framed chunked body is read as one.
  RawConnection chunked(Port());
  const std::string body = R"({"email":"ann@example.com","password":"wrong-password"})";
  char size[16];
  // Chunk sizes are written in hexadecimal: this body has 55 bytes, so the size line reads 37.
  std::snprintf(size, sizeof size, "%zx", body.size());
  chunked.Send("POST /auth/signin HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
               std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n");
  const std::string reply = chunked.ReadUntilClosed(3s);
  // 401 rather than 400 shows that the chunks were joined and parsed: the server got as far as
  // comparing the password.
  EXPECT_EQ(FirstStatus(reply), 401) << reply;
  EXPECT_EQ(RawBody(reply)["error"]["code"], "InvalidCredentials");

  EXPECT_EQ(Snapshot(), before);
  ExpectServing();
}

TEST_P(HostileHttpTest, TextFromTargetsAndHeadersComesBackAsValidJson) {
  const Account ann = SignUp(*client, "ann@example.com");
  const Account bob = SignUp(*client, "bob@example.com");
  const json before = Snapshot();
  const std::string euro = "\xE2\x82\xAC";
  // The first euro takes bytes 126 to 128 of the key, counted from 0, so keeping 127 or 128 bytes
  // of it would split the character.
  std::string longKey(126, 'k');
  for (int i = 0; i < 10; ++i)
    longKey += euro;
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  const std::string auth = "Authorization: Bearer " + ann.token + "\r\n";
  // The key points into Bob's data while the request carries Ann's token, so the patch is refused
  // for its path and not for its form.
  const std::string patch = "{\"" + bob.uid + "/" + longKey + "\":1}";
  const Case cases[] = {
      {"bytes that are not UTF-8 in the path",
       "GET /db/users/\xFF\xFE HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n", 400},
      {"escaped bytes that are not UTF-8",
       "GET /db/users/%FF%FE HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n", 400},
      {"a token that is not UTF-8",
       "GET /db/users HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer \xFF\xFE\r\n\r\n", 401},
      {"a picture type that is not UTF-8",
       "PUT /files/avatarPicture/" + ann.uid + " HTTP/1.1\r\nHost: x\r\n" + auth +
           "Content-Type: image/jpeg\xFF\r\nContent-Length: 1\r\n\r\nx",
       415},
      {"a refused key cut inside a character",
       "PATCH /db/users HTTP/1.1\r\nHost: x\r\n" + auth +
           "Content-Length: " + std::to_string(patch.size()) + "\r\n\r\n" + patch,
       403},
  };
  for (const Case& c : cases) {
    RawConnection raw(Port());
    raw.Send(c.request);
    const std::string reply = raw.ReadUntilClosed(2s);
    EXPECT_EQ(FirstStatus(reply), c.status) << c.name << ": " << reply;
    const std::size_t start = reply.find("\r\n\r\n");
    // Must stop here on failure: npos + 4 wraps round to 3, and the parser would be given the
    // status line.
    ASSERT_NE(start, std::string::npos) << c.name;
    // The strict parser refuses text that is not UTF-8.
    EXPECT_NO_THROW(static_cast<void>(json::parse(reply.substr(start + 4)).is_object())) << c.name;
  }
  EXPECT_EQ(Snapshot(), before);
  ExpectServing();
}

TEST_P(HostileHttpTest, OnlyPicturesAreStoredAndNothingIsWrittenForARefusal) {
  const Account ann = SignUp(*client, "ann@example.com");
  const std::string object = "/files/avatarPicture/" + ann.uid;
  const std::string picture = "\xFF\xD8\xFF\xE0 first picture";
  ASSERT_EQ(
      client->Send("PUT", object, picture, ann.token, {{"Content-Type", "image/jpeg"}}).status,
      200);
  // The empty entry stands for a request with no Content-Type header at all. "image/jpeg2" shows
  // that the type is matched whole and not by its beginning.
  const std::string refused[] = {
      "",
      "text/html",
      "text/html; charset=utf-8",
      "image/svg+xml",
      "application/octet-stream",
      "application/javascript",
      "image/gif",
      "image/jpeg2",
      "image/jpeg\xFF",
      "image/png\xE2\x82",
  };
  for (const std::string& type : refused) {
    std::map<std::string, std::string> headers;
    if (!type.empty())
      headers["Content-Type"] = type;
    const HttpResult r =
        client->Send("PUT", object, "<script>alert(1)</script>", ann.token, headers);
    EXPECT_EQ(r.status, 415) << type;
    EXPECT_EQ(r.ErrorCode(), "UnsupportedType") << type;
    // Read back after each refusal, so a failure names the type that overwrote the picture.
    const HttpResult kept = client->Get(object, ann.token);
    EXPECT_EQ(kept.body, picture) << type << " replaced the stored picture";
  }
  struct Accepted {
    std::string sent;
    std::string served;
  };
  // Letter case and parameters are ignored on the way in, and the plain lower-case type is what
  // comes back: "image/png; q=1" is served as "image/png".
  const Accepted accepted[] = {
      {"image/jpeg", "image/jpeg"},
      {"IMAGE/PNG", "image/png"},
      {"image/png; q=1", "image/png"},
  };
  for (const Accepted& a : accepted) {
    const HttpResult put =
        client->Send("PUT", object, picture, ann.token, {{"Content-Type", a.sent}});
    ASSERT_EQ(put.status, 200) << a.sent << ": " << put.body;
    EXPECT_EQ(put.Json()["contentType"], a.served);
    const HttpResult got = client->Get(object, ann.token);
    // at() throws when the header is absent, so a missing header fails the test as well as a wrong
    // one.
    EXPECT_EQ(got.headers.at("Content-Type"), a.served);
    EXPECT_EQ(got.headers.at("X-Content-Type-Options"), "nosniff");
  }
  // A file kept from before the rule is served as a download, never as a page.
  server->Storage().PutFile("avatarPicture/legacy", {"text/html", "<script>alert(1)</script>"});
  // That file was put straight into the storage, because the upload route answers 415 for
  // text/html.
  const HttpResult legacy = client->Get("/files/avatarPicture/legacy", ann.token);
  ASSERT_EQ(legacy.status, 200);
  EXPECT_EQ(legacy.headers.at("Content-Type"), "application/octet-stream");
  EXPECT_EQ(legacy.headers.at("Content-Disposition"), "attachment");
  EXPECT_EQ(legacy.headers.at("X-Content-Type-Options"), "nosniff");
}

TEST_P(HostileHttpTest, IntegersAreKeptExactlyOrRefused) {
  const Account ann = SignUp(*client, "ann@example.com");
  const std::string node = "/db/users/" + ann.uid;
  ASSERT_EQ(client->Put(node, R"({"coins":5})", ann.token).status, 200);
  const json before = Snapshot();
  // The second value is one above the largest unsigned 64-bit integer and the third one below the
  // smallest signed one. The JSON library reads such integers as doubles, so keeping them would
  // silently round them. 1e400 does not fit a double either, and the last two hide the number
  // inside an object and nested lists.
  const std::string refused[] = {
      "9223372036854775808000",
      "18446744073709551616",
      "-9223372036854775809",
      "123456789012345678901234567890",
      "1e400",
      R"({"coins":1,"wins":99999999999999999999})",
      R"({"list":[1,2,[3,-99999999999999999999]]})",
  };
  for (const std::string& body : refused) {
    for (const char* method : {"PUT", "PATCH"}) {
      // A patch needs an object at the top, so the value is wrapped under a key; PUT takes it as
      // it is.
      const std::string sent = std::string(method) == "PATCH" ? "{\"x\":" + body + "}" : body;
      const HttpResult r = client->Send(method, node, sent, ann.token);
      EXPECT_EQ(r.status, 400) << method << " " << sent << ": " << r.body;
    }
  }
  // The valid parts of refused bodies, such as "coins":1, must not have been written either.
  EXPECT_EQ(Snapshot(), before);

  // The first three are the outermost 64-bit values, signed and unsigned. The digits in quotes are
  // a string, so their length does not matter.
  const std::string exact[] = {
      "9223372036854775807",
      "-9223372036854775808",
      "18446744073709551615",
      "0",
      "-1",
      "\"99999999999999999999\"",
      "0.1",
      "-2.5e-3",
  };
  for (const std::string& value : exact) {
    ASSERT_EQ(client->Put(node + "/n", value, ann.token).status, 200) << value;
    // Both sides are in the form the library writes, since the number may be spelled differently
    // from what was sent: -2.5e-3 comes back as -0.0025.
    EXPECT_EQ(client->Get(node + "/n", ann.token).body, json::parse(value).dump()) << value;
  }
}

TEST_P(ServerBoundsTest, ParallelWrongPasswordsGetNoMorePasswordChecksThanTheLimit) {
  SignUp(*client, "ann@example.com", "right-password");
  std::vector<std::future<int>> attempts;
  attempts.reserve(20);
  for (int i = 0; i < 20; ++i) {
    // std::launch::async gives each guess its own thread, and each opens its own connection, so
    // the requests overlap. With a deferred launch they would run one after another in the get()
    // calls.
    attempts.push_back(std::async(std::launch::async, [port = Port(), i] {
      HttpClient own(port);
      return own
          .Send(
              "POST", "/auth/signin",
              json{{"email", "ann@example.com"}, {"password", "guess-" + std::to_string(i)}}.dump())
          .status;
    }));
  }
  int checked = 0;
  int throttled = 0;
  for (auto& attempt : attempts) {
    const int status = attempt.get();
    checked += status == 401;
    throttled += status == 429;
  }
  // An attempt has to be counted before its password is checked. If failures were counted
  // afterwards, all 20 could pass the limit together. Five and fifteen add up to the 20 sent, so
  // no other status occurred.
  EXPECT_EQ(checked, 5) << "only five passwords were checked";
  EXPECT_EQ(throttled, 15);
  const HttpResult right = client->Send(
      "POST", "/auth/signin", R"({"email":"ann@example.com","password":"right-password"})");
  // The limit holds for the right password too, so a throttled caller cannot tell whether a guess
  // was correct.
  EXPECT_EQ(right.status, 429);
  const HttpResult tooLong = client->Send(
      "POST", "/auth/signin",
      json{{"email", std::string(300, 'a') + "@example.com"}, {"password", "whatever"}}.dump());
  EXPECT_EQ(tooLong.status, 400) << "no limiter key longer than an e-mail can be";
  EXPECT_EQ(tooLong.ErrorCode(), "InvalidEmail");
}

TEST_P(HostileHttpTest, LargeBodiesAreRefusedFromTheHeadersBeforeAByteIsRead) {
  const Account ann = SignUp(*client, "ann@example.com");
  const Account bob = SignUp(*client, "bob@example.com");
  const json before = Snapshot();
  // 50 MiB are announced and not one byte of them is sent.
  const std::string length = "Content-Length: 52428800\r\n";
  struct Case {
    std::string name;
    std::string head;
    int status;
  };
  const std::string picture = "PUT /files/avatarPicture/" + ann.uid + " HTTP/1.1\r\nHost: x\r\n";
  // The cases also show the order of the checks: first who is calling (401), then whose picture it
  // is (403), then the type (415).
  const Case cases[] = {
      {"no token", picture + "Content-Type: image/jpeg\r\n", 401},
      {"forged token",
       picture + "Content-Type: image/jpeg\r\nAuthorization: Bearer " + Secrets::RandomHex(32) +
           "\r\n",
       401},
      {"another player's picture",
       picture + "Content-Type: image/jpeg\r\nAuthorization: Bearer " + bob.token + "\r\n", 403},
      {"a page, not a picture",
       picture + "Content-Type: text/html\r\nAuthorization: Bearer " + ann.token + "\r\n", 415},
      {"a database write with no token",
       "PUT /db/users/" + ann.uid + " HTTP/1.1\r\nHost: x\r\nContent-Length: 8000000\r\n", 401},
      {"chunked with no token",
       "PUT /db/users/" + ann.uid + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n", 401},
  };
  for (const Case& c : cases) {
    RawConnection raw(Port());
    // The default length is added where the head has no framing of its own. Adding it to the
    // chunked case would make that request malformed, and it would be refused for the wrong
    // reason.
    const bool chunked = c.head.find("chunked") != std::string::npos;
    raw.Send(c.head +
             (chunked || c.head.find("Content-Length") != std::string::npos ? "" : length) +
             "\r\n");
    // Only the headers were sent: an answer now means the body was never waited for.
    const std::string reply = raw.ReadUntilClosed(5s);
    EXPECT_EQ(FirstStatus(reply), c.status) << c.name << ": " << reply;
    EXPECT_TRUE(raw.WaitClosed(1s)) << c.name;
  }
  RawConnection allowed(Port());
  allowed.Send(picture + "Content-Type: image/jpeg\r\nAuthorization: Bearer " + ann.token +
               "\r\nExpect: 100-continue\r\n" + length + "\r\n");
  // The connection stays open waiting for the body, so this read ends at its time limit with the
  // interim answer.
  const std::string go = allowed.ReadUntilClosed(1500ms);
  EXPECT_EQ(FirstStatus(go), 100) << "the owner is asked for the body: " << go;
  EXPECT_EQ(Snapshot(), before);
  ExpectServing();
}

TEST_P(ServerBoundsTest, ConnectionsOverTheCapsAreAnswered503) {
  // The caps are made small so that a handful of sockets reaches them.
  Start([](ServerConfig& config) {
    config.maxConnections = 10;
    config.maxConnectionsPerAddress = 4;
  });
  client.reset();  // its keep-alive connection would count
  std::vector<std::unique_ptr<RawConnection>> held;
  held.reserve(4);
  for (int i = 0; i < 4; ++i)
    held.push_back(std::make_unique<RawConnection>(Port(), "127.0.0.2"));
  // The fifth connection from this address, one over its cap of 4. It sends nothing: the refusal
  // comes on connecting.
  RawConnection overAddress(Port(), "127.0.0.2");
  const std::string refused = overAddress.ReadUntilClosed(10s);
  EXPECT_EQ(FirstStatus(refused), 503) << refused;
  EXPECT_EQ(RawBody(refused)["error"]["code"], "TooManyConnections");
  {
    RawConnection other(Port(), "127.0.0.1");
    other.Send("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(FirstStatus(other.ReadUntilClosed(10s)), 200) << "other addresses are served";
  }
  // The server may take a moment to see that connection go.
  for (int attempt = 0; attempt < 100 && server->OpenConnections() > 4; ++attempt)
    std::this_thread::sleep_for(20ms);

  // Four are held already, so these six fill the overall cap of 10. They are split three and three
  // to stay under the cap per address, and the next connection comes from a new address, so the
  // overall cap is what refuses it.
  for (int i = 0; i < 6; ++i)
    held.push_back(std::make_unique<RawConnection>(Port(), i < 3 ? "127.0.0.3" : "127.0.0.4"));
  RawConnection overAll(Port(), "127.0.0.5");
  EXPECT_EQ(FirstStatus(overAll.ReadUntilClosed(10s)), 503) << "over the overall cap";

  // Closes one of the held connections. The server notices that a little later, so the request is
  // tried again until it is served or the attempts run out.
  held.pop_back();
  int status = 0;
  for (int attempt = 0; attempt < 40 && status != 200; ++attempt) {
    std::this_thread::sleep_for(50ms);
    RawConnection again(Port(), "127.0.0.5");
    again.Send("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    status = FirstStatus(again.ReadUntilClosed(2s));
  }
  EXPECT_EQ(status, 200) << "a closed connection frees its place";
}

TEST_P(ServerBoundsTest, SilentConnectionsAreClosedAndMovingOnesAreNot) {
  Start([](ServerConfig& config) {
    config.headerTimeoutSeconds = 1;
    config.bodyIdleSeconds = 1;
    config.webSocketIdleSeconds = 1;
  });
  const Account ann = SignUp(*client, "ann@example.com");
  const json before = Snapshot();
  // The three silent peers are opened before the first wait, so their one-second limits run side
  // by side.
  RawConnection halfHeader(Port());
  halfHeader.Send("GET /health HTTP/1.1\r\nHost");
  RawConnection halfBody(Port());
  halfBody.Send("PUT /db/users/" + ann.uid +
                "/coins HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ann.token +
                "\r\nContent-Length: 10\r\n\r\n12");
  WsClient silent(Port(), "/push");
  EXPECT_TRUE(halfHeader.WaitClosed(5s)) << "headers that never end";
  EXPECT_TRUE(halfBody.WaitClosed(5s)) << "a body that never arrives";
  EXPECT_TRUE(silent.WaitClosed(5s)) << "a WebSocket that sends nothing";

  WsClient pinging(Port(), "/push");
  // Eight pauses of 300 ms make 2.4 seconds, well past the idle limit of 1, while no single gap
  // reaches it.
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(300ms);
    pinging.Ping();
  }
  pinging.Send({{"op", "register"}});
  const auto token = pinging.Receive();
  ASSERT_TRUE(token) << "a peer that pings stays connected";
  EXPECT_EQ((*token)["op"], "token");

  RawConnection trickle(Port());
  const std::string value = "1234567";
  trickle.Send("PUT /db/users/" + ann.uid + "/coins HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
               ann.token + "\r\nContent-Length: " + std::to_string(value.size()) +
               "\r\nConnection: close\r\n\r\n");
  // Seven bytes 400 ms apart take 2.8 seconds. The limit of 1 second applies to the gap between
  // bytes, not to the whole body.
  for (char c : value) {
    std::this_thread::sleep_for(400ms);
    trickle.Send(std::string(1, c));
  }
  EXPECT_EQ(FirstStatus(trickle.ReadUntilClosed(3s)), 200) << "a slow body that keeps coming";
  // The expected state is the old one plus this single value, so the two bytes of the abandoned
  // body must not show up as coins.
  json after = before;
  after["users"][ann.uid]["coins"] = 1234567;
  EXPECT_EQ(Snapshot(), after) << "only the complete write was kept";
}

TEST_P(ServerBoundsTest, PushDevicesAreBoundedPerConnectionAndForgottenAtDisconnect) {
  const std::string message = R"({"topic":"/topics/NewRoom","data":{"score":"850"}})";
  std::string token;
  {
    WsClient device(Port(), "/push");
    device.Send({{"op", "register"}});
    token = (*device.Receive())["token"];
    // These 31 topics and NewRoom make 32, which fills the connection. One more valid topic is
    // then refused with TooManyTopics.
    for (int i = 0; i < 31; ++i) {
      device.Send({{"op", "subscribe"}, {"topic", "/topics/t" + std::to_string(i)}});
      ASSERT_EQ((*device.Receive())["op"], "subscribed") << i;
    }
    device.Send({{"op", "subscribe"}, {"topic", "/topics/NewRoom"}});
    EXPECT_EQ((*device.Receive())["op"], "subscribed");
    struct Refused {
      std::string topic;
      std::string code;
    };
    // The connection is already full, so the InvalidTopic answers also show that a name is checked
    // before the topics are counted.
    const Refused refused[] = {
        {"/topics/one-too-many", "TooManyTopics"},
        {"/topics/" + std::string(129, 'n'), "InvalidTopic"},
        {"/topics/", "InvalidTopic"},
        {"/topics/a b", "InvalidTopic"},
    };
    for (const Refused& r : refused) {
      device.Send({{"op", "subscribe"}, {"topic", r.topic}});
      EXPECT_EQ((*device.Receive())["code"], r.code) << r.topic;
    }
    EXPECT_EQ(client->Send("POST", "/push/send", message, adminCredential).Json()["delivered"], 1);
    EXPECT_EQ((*device.Receive())["op"], "message");
  }
  std::vector<std::unique_ptr<WsClient>> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(std::make_unique<WsClient>(Port(), "/push"));
    crowd.back()->Send({{"op", "register"}});
    // Waiting for each answer makes sure the server has handled the message before the connection
    // is dropped.
    crowd.back()->Receive();
    crowd.back()->Send({{"op", "subscribe"}, {"topic", "/topics/" + std::string(128, 'c')}});
    crowd.back()->Receive();
  }
  crowd.clear();
  std::string devices;
  for (int attempt = 0; attempt < 50 && devices != "0"; ++attempt) {
    std::this_thread::sleep_for(50ms);
    const std::string metrics = client->Get("/metrics").body;
    // The leading newline finds the sample's own line and skips comment lines that mention the
    // same name. The search text is 22 characters long, so the value runs from there to the end of
    // the line. If the line is missing, the empty result keeps the loop polling.
    const std::size_t at = metrics.find("\nquarzel_push_devices ");
    devices = at == std::string::npos
                  ? ""
                  : metrics.substr(at + 22, metrics.find('\n', at + 1) - at - 22);
  }
  EXPECT_EQ(devices, "0") << "every device was forgotten with its connection";

  WsClient back(Port(), "/push");
  // Registering with the old token restores the identity alone: the same message reaches nobody
  // until the topic is subscribed again.
  back.Send({{"op", "register"}, {"token", token}});
  EXPECT_EQ((*back.Receive())["token"], token) << "a device keeps its token";
  EXPECT_EQ(client->Send("POST", "/push/send", message, adminCredential).Json()["delivered"], 0)
      << "its subscriptions went with the connection";
  back.Send({{"op", "subscribe"}, {"topic", "/topics/NewRoom"}});
  // The answer is read first, so the subscription is in place when the message is sent.
  back.Receive();
  EXPECT_EQ(client->Send("POST", "/push/send", message, adminCredential).Json()["delivered"], 1);
}

TEST_P(ServerBoundsTest, SignUpFloodsAreLimitedAndCannotStarveTheOtherRequests) {
  // One thread and a queue of two leave room for three password hashes at a time, far fewer than
  // the 16 requests sent below.
  Start([](ServerConfig& config) {
    config.signUpsPerAddress = 3;
    config.hashingThreads = 1;
    config.hashingQueue = 2;
  });
  // Uses up the three sign-ups this address is allowed, so the next one must fail although its
  // data is valid.
  for (int i = 0; i < 3; ++i)
    SignUp(*client, "player" + std::to_string(i) + "@example.com");
  const HttpResult fourth = client->Send(
      "POST", "/auth/signup", R"({"email":"player3@example.com","password":"longenough"})");
  EXPECT_EQ(fourth.status, 429);
  EXPECT_EQ(fourth.ErrorCode(), "TooManySignUps");

  std::vector<std::future<int>> flood;
  flood.reserve(16);
  // Each request names a different e-mail, so the limit on wrong passwords for one account does
  // not come into play and the hashing queue is what turns callers away.
  for (int i = 0; i < 16; ++i) {
    flood.push_back(std::async(std::launch::async, [port = Port(), i] {
      HttpClient own(port);
      return own
          .Send("POST", "/auth/signin",
                json{{"email", "nobody" + std::to_string(i) + "@example.com"},
                     {"password", "whatever1"}}
                    .dump())
          .status;
    }));
  }
  // Asked before the results are collected, so it can overlap the flood.
  EXPECT_EQ(client->Get("/health").status, 200) << "answered beside the hashing queue";
  int busy = 0;
  for (auto& attempt : flood) {
    const int status = attempt.get();
    EXPECT_TRUE(status == 401 || status == 503) << status;
    busy += status == 503;
  }
  // How many are turned away depends on timing, so the test asks for at least one and no exact
  // number.
  EXPECT_GT(busy, 0) << "over the queue bound the answer is 503 at once";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, HostileHttpTest, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Sqlite, ServerBoundsTest, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, HostileHttpTest, ::testing::Values(Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
