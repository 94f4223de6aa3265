// Frames and upgrade targets built to break the text the server writes back: every one is
// answered with an error and the server keeps serving.
#include <gtest/gtest.h>

#include "server/core/json_text.h"
#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/ws_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

// The limit counts bytes, and a character that does not fit whole is dropped. With "ab" and the
// 3-byte euro sign, limits 3 and 4 both give "ab", and only 5 lets the sign through; two 4-byte
// clefs cut at 7 leave one.
TEST(CutUtf8, NeverEndsInsideACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const std::string euro = "\xE2\x82\xAC";      // 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // 4 bytes
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"ab" + euro, 3, "ab"},
      {"ab" + euro, 4, "ab"},
      {"ab" + euro, 5, "ab" + euro},
      {clef + clef, 7, clef},
      {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
      {euro, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string cut = CutUtf8(c.text, c.max);
    EXPECT_EQ(cut, c.expected) << c.text << " / " << c.max;
    // With its default settings dump() throws on invalid UTF-8, so a cut that left half a
    // character would fail here even if the expected text were wrong too.
    EXPECT_NO_THROW((void)json(cut).dump()) << "the cut stays valid UTF-8";
  }
}

TEST(DumpJson, WritesBytesThatAreNotUtf8AsReplacementCharacters) {
  // The literal is split after \xFF because b is a hex digit and would otherwise be read as part
  // of the escape.
  EXPECT_EQ(DumpJson(json{{"m", std::string("a\xFF"
                                            "b")}}),
            "{\"m\":\"a\xEF\xBF\xBD"
            "b\"}");
}

// The s suffix keeps the embedded NULs: built from a plain literal, the string would end at the
// first one and the case would test ordinary JSON. A NUL counts as neither whitespace nor an end
// of input, and it is refused inside a string value as well.
TEST(ParseJsonText, OnlyWhitespaceMayFollowTheValue) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool json;
  };
  const Case cases[] = {
      {R"({"op":"ping"})", true},
      {" \t\r\n{\"op\":\"ping\"} \n", true},
      {"{\"op\":\"ping\"}\0"s, false},
      {"{\"op\":\"ping\"}\0junk"s, false},
      {"{\"op\":\"pi\0ng\"}"s, false},
      {R"({"op":"ping"} x)", false},
      {R"({"op":"ping"}{})", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!ParseJsonText(c.text).is_discarded(), c.json) << json(c.text).dump();
}

class HostileFramesTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before a server is started on a half-built fixture.
    if (!HasFatalFailure())
      StartServer();
  }

  // Opens new connections over both HTTP and WebSocket, so the check does not depend on the state
  // of the peer that sent the hostile input.
  void ExpectServing() {
    HttpClient client(Port());
    EXPECT_EQ(client.Get("/health").status, 200);
    WsClient probe(Port(), "/rooms?region=eu");
    const auto connected = probe.Receive();
    ASSERT_TRUE(connected);
    EXPECT_EQ((*connected)["op"], "connected");
  }
};

TEST_P(HostileFramesTest, TextCutFromClientInputNeverStopsTheServer) {
  // Multi-byte characters straddling every cut the server makes in what it echoes back.
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    std::string name;
    json message;
    std::string code;
  };
  std::vector<Case> cases;
  // Seven consecutive pads shift the 3-byte characters through every alignment, so a cut at a
  // fixed byte beyond the padding splits one for some pad. A cut at byte 40, for example, falls
  // between characters with pad 28, but after two bytes of one with pad 29 and after one byte with
  // pad 30.
  for (std::size_t pad = 28; pad <= 34; ++pad) {
    std::string region(pad, 'r');
    for (int i = 0; i < 20; ++i)
      region += euro;
    cases.push_back({"region+" + std::to_string(pad),
                     {{"op", "connect"}, {"region", region}},
                     "UnknownRegion"});
  }
  for (std::size_t pad = 60; pad <= 66; ++pad) {
    std::string op(pad, 'o');
    for (int i = 0; i < 20; ++i)
      op += euro;
    cases.push_back({"op+" + std::to_string(pad), {{"op", op}}, "UnknownOperation"});
  }
  for (const char* path : {"/rooms", "/push"}) {
    // One connection carries all the cases, so an error answer must also leave it open. No region
    // is given here, and the first frame read is already the answer to the first case.
    WsClient peer(Port(), path);
    for (const Case& c : cases) {
      if (std::string(path) == "/push" && c.code == "UnknownRegion")
        continue;
      peer.Send(c.message);
      const auto answer = peer.Receive();
      ASSERT_TRUE(answer) << path << " " << c.name << ": no answer, the server may be gone";
      EXPECT_EQ((*answer)["op"], "error") << c.name;
      // On /push only the error itself is checked, not its code.
      if (std::string(path) == "/rooms") {
        EXPECT_EQ((*answer)["code"], c.code) << c.name;
      }
    }
  }
  ExpectServing();
}

TEST_P(HostileFramesTest, BytesAfterTheJsonValueAreRefusedEverywhere) {
  using namespace std::string_literals;
  const std::string trailing = "{\"op\":\"ping\"}\0"s;
  for (const char* path : {"/rooms?region=eu", "/push", "/chat"}) {
    WsClient peer(Port(), path);
    if (std::string(path).rfind("/rooms", 0) == 0) {
      // With a region in the target the server greets first; left unread, that frame would be
      // taken for the answer to the bad one.
      ASSERT_EQ((*peer.Receive())["op"], "connected");
    }
    peer.SendText(trailing);
    const auto answer = peer.Receive();
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ((*answer)["op"], "error") << path << answer->dump();
    EXPECT_EQ((*answer)["code"], "BadMessage") << path;
  }
  HttpClient client(Port());
  HttpClient signUp(Port());
  const Account ann = SignUp(signUp, "ann@example.com");
  // The body is nine bytes: seven of valid JSON, a NUL and an x. A parser that stopped at the NUL
  // would accept it and store the value.
  const HttpResult put =
      client.Put("/db/users/" + ann.uid + "/bio", "{\"a\":1}\0"s + "x", ann.token);
  EXPECT_EQ(put.status, 400) << put.body;
  EXPECT_EQ(put.ErrorCode(), "InvalidJson");
  ExpectServing();
}

TEST_P(HostileFramesTest, BytesThatAreNotUtf8InTheUpgradeQueryAreAnsweredAsText) {
  // The bad bytes come percent-encoded, raw, and as a euro sign missing its last byte.
  for (const char* query : {"region=%FF", "region=\xFF\xFE", "region=ab\xE2\x82"}) {
    // The raw bytes travel as they are in the request target.
    try {
      WsClient peer(Port(), std::string("/rooms?") + query);
      const auto answer = peer.Receive();
      ASSERT_TRUE(answer) << query;
      EXPECT_EQ((*answer)["code"], "UnknownRegion") << query;
    } catch (const std::exception&) {
      // A client library may refuse to send such a target; the server must live either way.
    }
  }
  ExpectServing();
}

// The parameterized tests above run on the Sqlite backend alone; the plain TEST cases need no
// backend.
INSTANTIATE_TEST_SUITE_P(Sqlite, HostileFramesTest, ::testing::Values(Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
