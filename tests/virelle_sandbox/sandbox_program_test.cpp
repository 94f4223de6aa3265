// The real program on a loopback port.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <thread>

// GCC 12 at -O2 with sanitizers reports a false maybe-uninitialized inside Beast's
// response parser (a boost::optional it always sets before reading).
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "tests/virelle_sandbox/sandbox_process.h"
#pragma GCC diagnostic pop

namespace {

using sandbox_test::Request;
using sandbox_test::RunSandbox;

// Drives the real sandbox program from outside, through the exit codes and output of its admin
// commands and through HTTP requests to a serving child process. The fixture seeds a data file
// with one account and merchant funds before a server runs, and its helpers then start the server
// on a system-chosen port and send requests with the matching credentials. The fixture's tests
// share that account, so the expected amounts follow from its opening balance of 40. Tests that
// need no seeded account are plain TESTs with a folder of their own. Connection-limit tests occupy
// places with half-sent requests and tell clients apart by loopback source address.
class SandboxProgramTest : public ::testing::Test {
 protected:
  // The admin commands have to run before Start, since they are refused while a server holds the
  // data file. The address is added in mixed case but signed in with and listed in lower case, so
  // each such test also relies on case being ignored.
  void SetUp() override {
    const auto added =
        RunSandbox({"account", "add", "Player@Example.com", "pw 1&2", "40", "--data", data});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    const auto funded = RunSandbox({"merchant", "set-funds", "100", "--data", data});
    ASSERT_EQ(funded.exitCode, 0) << funded.output;
  }

  // ASSERT macros need a function returning void, so this records the reason for a failure with
  // EXPECT and returns the result. Callers wrap it in ASSERT_TRUE to end the test there.
  bool Start() {
    const bool started = sandbox.Start(data, key, secret, folder.File("sandbox.log"));
    EXPECT_TRUE(started) << sandbox.Failure();
    return started;
  }

  // Serving with more options than Start gives.
  bool StartWith(const std::vector<std::string>& options) {
    // Port 0 lets the system choose a free port, which SandboxProcess reads back from the
    // "listening" line. Fixed ports could clash between tests run in parallel.
    std::vector<std::string> args = {"--port", "0", "--data", data};
    args.insert(args.end(), options.begin(), options.end());
    const bool started =
        sandbox.StartWith(args, {{"VIRELLE_API_KEY", key}, {"VIRELLE_API_SECRET", secret}},
                          folder.File("sandbox.log"));
    EXPECT_TRUE(started) << sandbox.Failure();
    return started;
  }

  sandbox_test::HttpAnswer Post(const std::string& target,
                                std::vector<std::pair<std::string, std::string>> extra = {},
                                const std::string& source = "") {
    // The valid credentials are added to every request sent through here. A test of missing
    // credentials has to call Request directly.
    extra.emplace_back("X-Authorization", key);
    extra.emplace_back("X-Authorization-Secret", secret);
    return Request(sandbox.Port(), "POST", target, extra, "", source);
  }

  // A sign-in from the loopback address `source`.
  unsigned SignInFrom(const std::string& source) { return Post(kSignIn, {}, source).status; }

  // Signs in from `source` until it is served, for up to 20 s; the last status.
  unsigned SignInFromUntilServed(const std::string& source) {
    // One attempt is made before the clock matters, so a sandbox that is already free costs no
    // sleep. On timeout the caller sees the last refusal, for example 503, or 0 when the exchange
    // itself failed.
    unsigned status = SignInFrom(source);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (status != 200u && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      status = SignInFrom(source);
    }
    return status;
  }

  // Half-sent requests from `source`, each holding its connection open.
  static std::vector<std::unique_ptr<sandbox_test::HalfSentRequest>> HoldConnections(
      std::uint16_t port, const std::string& source, int count) {
    // Held by pointer because a HalfSentRequest owns an io_context and so cannot be moved within
    // the vector. Destroying an element closes its socket, which is how the tests give places
    // back.
    std::vector<std::unique_ptr<sandbox_test::HalfSentRequest>> held;
    for (int i = 0; i < count; ++i) {
      held.push_back(std::make_unique<sandbox_test::HalfSentRequest>(port, source));
      EXPECT_TRUE(held.back()->Sent()) << source << " connection " << i;
    }
    return held;
  }

  // The password "pw 1&2" is percent-encoded as pw%201%262. A bare & would end the password
  // parameter after "pw 1".
  static constexpr const char* kSignIn =
      "/api/authentication?email=player%40example.com&password=pw%201%262";

  // The order of these members matters. The data path is built from the folder, so the folder
  // comes first; the sandbox comes last, so it is destroyed first and told to stop before the
  // folder is removed.
  sandbox_test::TempFolder folder;
  std::string data = folder.File("accounts.json");
  // The first character is the given letter and the other 63 are random, so the key and the secret
  // can never be equal.
  std::string key = sandbox_test::RandomCredential('K');
  std::string secret = sandbox_test::RandomCredential('S');
  sandbox_test::SandboxProcess sandbox;
};

TEST(SandboxProgram, HelpSaysHowToSetTheCredentials) {
  const auto help = RunSandbox({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* needle : {"VIRELLE_API_KEY", "VIRELLE_API_SECRET", "--api-key", "--api-secret",
                             "X-Authorization-Secret", "account add"}) {
    EXPECT_NE(help.output.find(needle), std::string::npos) << needle;
  }
}

TEST(SandboxProgram, RefusesToServeWithoutValidCredentials) {
  sandbox_test::TempFolder folder;
  const std::string data = folder.File("d.json");
  // RunSandbox waits for the program to exit, so a start wrongly accepted would hang here instead
  // of failing an expectation. Inherited VIRELLE_ variables are dropped, so credentials in the
  // developer's own environment cannot change the result.
  const auto none = RunSandbox({"--port", "0", "--data", data});
  EXPECT_NE(none.exitCode, 0);
  EXPECT_NE(none.output.find("VIRELLE_API_KEY"), std::string::npos) << none.output;

  const auto shortKey = RunSandbox(
      {"--port", "0", "--data", data},
      {{"VIRELLE_API_KEY", "short"}, {"VIRELLE_API_SECRET", sandbox_test::RandomCredential('S')}});
  EXPECT_NE(shortKey.exitCode, 0);
  EXPECT_NE(shortKey.output.find("64 letters and digits"), std::string::npos) << shortKey.output;
  EXPECT_EQ(shortKey.output.find("short"), std::string::npos) << "the value is not repeated";
}

TEST(SandboxProgram, AccountAddRefusesBadInput) {
  sandbox_test::TempFolder folder;
  const std::string data = folder.File("d.json");
  // Each refusal has to name the argument at fault, not merely fail. An amount with three
  // decimals, 1.234, is refused along with negative and non-numeric ones.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"account", "add", "not-an-email", "pw", "1"}, "name@domain"},
      {{"account", "add", "a@b.c", "", "1"}, "password"},
      {{"account", "add", "a@b.c", "pw", "-3"}, "BALANCE"},
      {{"account", "add", "a@b.c", "pw", "1.234"}, "BALANCE"},
      {{"merchant", "set-funds", "lots"}, "AMOUNT"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--data", data});
    const auto result = RunSandbox(args);
    EXPECT_NE(result.exitCode, 0) << c.says;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
  }
  // The same address in capitals counts as a duplicate. The exact listing below then shows that
  // neither the refused cases nor the duplicate left an account behind or changed the balance of
  // 1.
  ASSERT_EQ(RunSandbox({"account", "add", "a@b.c", "pw", "1", "--data", data}).exitCode, 0);
  const auto again = RunSandbox({"account", "add", "A@B.C", "other", "2", "--data", data});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.output.find("already exists"), std::string::npos);
  EXPECT_EQ(RunSandbox({"account", "list", "--data", data}).output, "a@b.c\t1\n");
}

TEST_F(SandboxProgramTest, ServesTheThreeRequestsOverHttp) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Request(sandbox.Port(), "POST",
                    "/api/authentication?email=player%40example.com&password=pw%201%262", {})
                .status,
            401u)
      << "no credential headers";
  const auto signIn = Post("/api/authentication?email=player%40example.com&password=pw%201%262");
  ASSERT_EQ(signIn.status, 200u) << signIn.body;
  // The searched text "token":" is 9 characters long, so the value begins 9 past the match, and 64
  // characters are taken from there.
  const auto token = signIn.body.substr(signIn.body.find("\"token\":\"") + 9, 64);
  const auto pay = Post("/api/payment_request?amount=5&order_id=44444", {{"X-Token", token}});
  EXPECT_EQ(pay.status, 200u) << pay.body;
  // The first payment leaves 40 - 5 = 35, so 36 is over the balance by exactly one.
  const auto tooMuch = Post("/api/payment_request?amount=36&order_id=44445", {{"X-Token", token}});
  EXPECT_EQ(tooMuch.status, 402u);
  EXPECT_NE(tooMuch.body.find("Insufficient balance"), std::string::npos);
  // A withdrawal identifies the player by email and password in the query, where a payment uses
  // the token.
  const auto withdraw =
      Post("/api/withdraw?email=player%40example.com&password=pw%201%262&amount=2.5");
  EXPECT_EQ(withdraw.status, 200u);
  EXPECT_NE(withdraw.body.find("true"), std::string::npos);
  // This request has no credentials either, yet the expected answer is 413 and not 401: the size
  // of the body is judged first.
  EXPECT_EQ(Request(sandbox.Port(), "POST", "/api/withdraw", {}, std::string(4096, 'x')).status,
            413u)
      << "oversized body";

  const auto log = sandbox.Log();
  // The password is searched for in its encoded form, as it stood in the request targets, so a log
  // line that printed a whole target would be caught.
  for (const std::string& secretText : {key, secret, std::string("pw%201"), token}) {
    EXPECT_EQ(log.find(secretText), std::string::npos) << "the log shows a secret";
  }
}

TEST_F(SandboxProgramTest, SlowClientsCannotLockEveryoneOut) {
  ASSERT_TRUE(Start());
  const std::string signIn = "/api/authentication?email=player%40example.com&password=pw%201%262";
  // Sent is not checked here because 130 connections from one address go far beyond its default
  // share of 16, so some are expected to be refused.
  std::vector<std::unique_ptr<sandbox_test::HalfSentRequest>> slow;
  slow.reserve(130);
  for (int i = 0; i < 130; ++i) {
    slow.push_back(std::make_unique<sandbox_test::HalfSentRequest>(sandbox.Port()));
  }
  // Request reports 0 for a connection that was reset, so expecting 503 proves that a complete
  // answer reached the client.
  const auto over = Post(signIn);
  EXPECT_EQ(over.status, 503u) << "over the cap a client is told so, not reset: " << over.body;
  EXPECT_NE(over.body.find("\"success\":false"), std::string::npos);

  // Half-sent requests are dropped within their deadline and everyone is served again.
  unsigned status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (status != 200u && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    status = Post(signIn).status;
  }
  EXPECT_EQ(status, 200u);
  // Closed reads past any 503 that arrived before the close, so connections refused at once and
  // those dropped at the deadline both count.
  int closed = 0;
  for (auto& request : slow) {
    closed += request->Closed();
  }
  EXPECT_EQ(closed, 130) << "every half-sent request was let go";
}

// Half-sent requests keep their places for the whole test, so what frees them below is
// their clients closing them, not the sandbox's deadline.
const std::vector<std::string> kLongRequestTime = {"--request-seconds", "600"};

bool OtherLoopbackAddresses() {
  return sandbox_test::CanBindSource("127.0.0.2") && sandbox_test::CanBindSource("127.0.0.3");
}

TEST_F(SandboxProgramTest, OneAddressHoldingItsShareLeavesOtherAddressesServed) {
  // Without this check a failed bind would give status 0, and the test would blame the sandbox for
  // a limit of the machine.
  if (!OtherLoopbackAddresses()) {
    GTEST_SKIP() << "this machine has no loopback addresses besides 127.0.0.1";
  }
  const struct {
    std::vector<std::string> options;
    int share;
  } cases[] = {
      {{}, 16},  // the default share
      {{"--max-connections-per-address", "3"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("share " + std::to_string(c.share));
    auto options = c.options;
    options.insert(options.end(), kLongRequestTime.begin(), kLongRequestTime.end());
    ASSERT_TRUE(StartWith(options));
    // This fills the share exactly, so with the default of 16 the sign-in below is the 17th
    // connection from this address.
    auto held = HoldConnections(sandbox.Port(), "127.0.0.1", c.share);

    const auto over = Post(kSignIn, {}, "127.0.0.1");
    EXPECT_EQ(over.status, 503u) << "over its share an address is refused: " << over.body;
    EXPECT_NE(over.body.find("\"success\":false"), std::string::npos) << over.body;
    EXPECT_EQ(SignInFrom("127.0.0.2"), 200u) << "another address is served meanwhile";

    // Clearing the vector closes the sockets, but the sandbox notices that in its own time, so the
    // sign-in is retried instead of expected to work at once.
    held.clear();
    EXPECT_EQ(SignInFromUntilServed("127.0.0.1"), 200u)
        << "once its connections close the address is served again";
    sandbox.Stop();
  }
}

TEST_F(SandboxProgramTest, TheOverallCapHoldsAcrossAddresses) {
  if (!OtherLoopbackAddresses()) {
    GTEST_SKIP() << "this machine has no loopback addresses besides 127.0.0.1";
  }
  auto options = kLongRequestTime;
  // Two addresses with 2 connections each fill all 4 places. The third address has none open, so
  // only the overall cap can refuse it.
  options.insert(options.end(), {"--max-connections", "4", "--max-connections-per-address", "2"});
  ASSERT_TRUE(StartWith(options));
  auto first = HoldConnections(sandbox.Port(), "127.0.0.1", 2);
  auto second = HoldConnections(sandbox.Port(), "127.0.0.2", 2);

  EXPECT_EQ(SignInFrom("127.0.0.3"), 503u) << "every place is taken, if by others";
  first.clear();
  EXPECT_EQ(SignInFromUntilServed("127.0.0.3"), 200u);
  EXPECT_EQ(SignInFrom("127.0.0.2"), 503u) << "the second address still holds its share";
}

TEST_F(SandboxProgramTest, TheTwoWaitsAreSetFromTheCommandLine) {
  // The two limits are set far apart so that it shows which one applies: a connection that has
  // sent nothing falls under the 1 s, one that has begun a request under the 600 s.
  ASSERT_TRUE(StartWith({"--idle-seconds", "1", "--request-seconds", "600"}));
  sandbox_test::HalfSentRequest idle(sandbox.Port(), "", "");
  sandbox_test::HalfSentRequest halfSent(sandbox.Port());
  ASSERT_TRUE(idle.Sent());
  ASSERT_TRUE(halfSent.Sent());

  // The idle connection goes well before the default 30 s; the bound is generous.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Closed never blocks, it only looks at what has arrived, so the test has to poll.
  while (!idle.Closed() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(idle.Closed()) << "an idle connection is let go after --idle-seconds";
  // Past the default 5 s a begun request still has its place.
  std::this_thread::sleep_for(std::chrono::seconds(7));
  EXPECT_FALSE(halfSent.Closed()) << "a begun request may take --request-seconds";
}

TEST(SandboxProgram, RefusesBadConnectionLimits) {
  sandbox_test::TempFolder folder;
  const std::string data = folder.File("d.json");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--max-connections", "0"}, "--max-connections"},
      {{"--max-connections-per-address", "-1"}, "--max-connections-per-address"},
      {{"--max-connections-per-address", "many"}, "--max-connections-per-address"},
      {{"--request-seconds", "0"}, "--request-seconds"},
      {{"--idle-seconds", "1.5"}, "--idle-seconds"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--port", "0", "--data", data});
    // The credentials are valid here, so the refusal can only come from the limit under test.
    const auto result =
        RunSandbox(args, {{"VIRELLE_API_KEY", sandbox_test::RandomCredential('K')},
                          {"VIRELLE_API_SECRET", sandbox_test::RandomCredential('S')}});
    EXPECT_NE(result.exitCode, 0) << c.says;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("listening"), std::string::npos) << result.output;
  }
  EXPECT_FALSE(std::filesystem::exists(data)) << "a refused start creates no data file";
}

TEST_F(SandboxProgramTest, BalancesSurviveARestart) {
  ASSERT_TRUE(Start());
  const auto signIn = Post("/api/authentication?email=player%40example.com&password=pw%201%262");
  const auto token = signIn.body.substr(signIn.body.find("\"token\":\"") + 9, 64);
  ASSERT_EQ(Post("/api/payment_request?amount=15&order_id=44444", {{"X-Token", token}}).status,
            200u);
  // The sandbox has to stop before the listing, since a data file admits one process at a time.
  // The expected balance is 40 - 15 = 25.
  sandbox.Stop();
  EXPECT_EQ(RunSandbox({"account", "list", "--data", data}).output, "player@example.com\t25\n");

  ASSERT_TRUE(Start());
  const auto old = Post("/api/payment_request?amount=1&order_id=44444", {{"X-Token", token}});
  EXPECT_EQ(old.status, 401u) << "tokens end with the process";
  const auto fresh = Post("/api/authentication?email=player%40example.com&password=pw%201%262");
  const auto token2 = fresh.body.substr(fresh.body.find("\"token\":\"") + 9, 64);
  // 26 is one more than the 25 left. The payment of 25 that follows succeeds only if this refusal
  // took nothing, and it reuses an order id that was already paid before the restart.
  const auto pay = Post("/api/payment_request?amount=26&order_id=44444", {{"X-Token", token2}});
  EXPECT_EQ(pay.status, 402u) << "the restarted sandbox knows the balance is 25";
  EXPECT_EQ(Post("/api/payment_request?amount=25&order_id=44444", {{"X-Token", token2}}).status,
            200u);
}

TEST_F(SandboxProgramTest, OneProcessPerDataFile) {
  ASSERT_TRUE(Start());
  const auto add = RunSandbox({"account", "add", "second@example.com", "pw", "1", "--data", data});
  EXPECT_NE(add.exitCode, 0);
  EXPECT_NE(add.output.find("stop it first"), std::string::npos) << add.output;
  // The second server also asks for port 0, so the two cannot clash over a port and the data file
  // is the only thing they contend for.
  sandbox_test::SandboxProcess second;
  EXPECT_FALSE(second.Start(data, key, secret, folder.File("second.log")));
  EXPECT_NE(second.Failure().find("stop it first"), std::string::npos) << second.Failure();
}

TEST_F(SandboxProgramTest, CredentialsFromAnOwnerOnlyFile) {
  const std::string file = folder.File("credentials.json");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the program reads it. Key and secret are letters and digits only and need no JSON escaping.
  std::ofstream(file) << R"({"apiKey": ")" << key << R"(", "apiSecret": ")" << secret << R"("})";
  const std::vector<std::string> args = {"--port", "0", "--data", data, "--credentials-file", file};

  ::chmod(file.c_str(), 0644);
  // Mode 0644 lets group and others read the file. No variables are passed in either start, so the
  // credentials can come only from the file.
  EXPECT_FALSE(sandbox.StartWith(args, {}, folder.File("refused.log")));
  EXPECT_NE(sandbox.Failure().find("readable only by its owner"), std::string::npos)
      << sandbox.Failure();
  // Failure includes the program's log, so this also checks that the refusal does not print the
  // key it read.
  EXPECT_EQ(sandbox.Failure().find(key), std::string::npos);

  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(sandbox.StartWith(args, {}, folder.File("sandbox.log"))) << sandbox.Failure();
  // Post sends the same key and secret that were written to the file, so a 200 shows that the
  // file's values are in force.
  EXPECT_EQ(Post("/api/authentication?email=player%40example.com&password=pw%201%262").status,
            200u);
}

TEST(SandboxProgram, RefusesAMalformedDataFile) {
  sandbox_test::TempFolder folder;
  const std::string data = folder.File("d.json");
  { std::ofstream(data) << "{broken"; }
  sandbox_test::SandboxProcess sandbox;
  EXPECT_FALSE(sandbox.Start(data, sandbox_test::RandomCredential('K'),
                             sandbox_test::RandomCredential('S'), folder.File("log")));
  EXPECT_NE(sandbox.Failure().find("not a sandbox data file"), std::string::npos)
      << sandbox.Failure();
  // The refused start must leave the broken file byte for byte as it was, so that its owner can
  // still repair it.
  std::ifstream in(data);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "{broken");
}

}  // namespace
