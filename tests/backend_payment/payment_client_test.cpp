// The payment client against the real virelle-sandbox, and against a scripted server for
// answers the sandbox never gives.
#include "backend/payment/payment_client.h"

#include <gtest/gtest.h>

#include <boost/asio/ssl/context.hpp>
#include <fstream>
#include <mutex>
#include <thread>

#include "backend/payment/payment_exchange.h"
#include "backend/payment/purchase_flow.h"
#include "tests/backend_payment/main_queue.h"
#include "tests/backend_payment/scripted_server.h"
#include "tests/backend_payment/test_certificate.h"
#include "tests/virelle_sandbox/sandbox_process.h"

namespace quarzel::payment {
namespace {

using payment_test::Await;
using payment_test::MainQueue;
using payment_test::ScriptedReply;
using payment_test::ScriptedServer;

// The plus and the at sign must both be escaped: the query shows player%2B1%40example.com.
constexpr const char* kEmail = "player+1@example.com";
// Blanks, reserved characters and non-ASCII, so escaping shows on the wire.
constexpr const char* kPassword = "pa ss&w=rd/é";

// Collects the client's log lines from its thread.
class LogCapture {
 public:
  // The returned sink keeps a pointer to this object, so the capture must outlive the client that
  // logs through it. The line arrives as a view and is stored as a copy of its own.
  PaymentClient::LogSink Sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }
  // Returns a copy taken under the lock, so a test can loop over the lines while the client's
  // thread may still add more.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> lines;
};

// One request may take 30 seconds, half of what MainQueue waits by default, so a single stalled
// request ends as a client failure before the wait itself gives up.
PaymentSettings LoopbackSettings(std::uint16_t port, const std::string& key,
                                 const std::string& secret) {
  PaymentSettings settings;
  // Plain http is accepted for loopback, which is why the parsed host is read without a check; the
  // port must not be 0.
  settings.host = *ParsePaymentHost("http://127.0.0.1:" + std::to_string(port)).host;
  settings.credentials = {key, secret};
  settings.requestTimeout = std::chrono::seconds(30);
  return settings;
}

// Runs the client against a sandbox process working on a data file in a temporary folder. Each
// test begins with an account holding 40 dollars and a merchant holding 100. SetUp does not start
// the sandbox, so a test can still change the stored funds before calling StartSandbox.
class PaymentClientSandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sandbox_test::RunSandbox({"account", "add", kEmail, kPassword, "40", "--data", data})
                  .exitCode,
              0);
    SetMerchantFunds("100");
  }

  void SetMerchantFunds(const std::string& dollars) {
    ASSERT_EQ(sandbox_test::RunSandbox({"merchant", "set-funds", dollars, "--data", data}).exitCode,
              0);
  }

  // The sandbox has to be running first, because the client's settings need its port. The empty
  // configuration error confirms that later failures come from the exchange and not from the
  // settings.
  void StartSandbox() {
    ASSERT_TRUE(sandbox.Start(data, key, secret, folder.File("sandbox.log"))) << sandbox.Failure();
    client = std::make_unique<PaymentClient>(LoopbackSettings(sandbox.Port(), key, secret),
                                             queue.Poster(), log.Sink());
    ASSERT_EQ(client->ConfigurationError(), "");
  }

  // The account's balance as the sandbox stored it; stops the sandbox to read its file.
  std::string StoredBalance() {
    sandbox.Stop();
    const auto listed = sandbox_test::RunSandbox({"account", "list", "--data", data}).output;
    // Takes the text between the first tab and the first newline, which is enough because the file
    // holds one account. For "player\t35\n" the tab is at 6 and the newline at 9, so 9 - 6 - 1 = 2
    // characters are taken: "35".
    return listed.substr(listed.find('\t') + 1, listed.find('\n') - listed.find('\t') - 1);
  }

  // Blocks the test thread while it runs the queue's tasks. A time-out gives nullopt, which equals
  // no PurchaseResult, so the comparison in the test fails instead of hanging.
  std::optional<PurchaseResult> Purchase(const std::string& password, int dollars) {
    return Await<PurchaseResult>(
        queue, [&](auto done) { client->Purchase(kEmail, password, dollars, std::move(done)); });
  }

  std::optional<PayoutResult> Payout(int coins) {
    return Await<PayoutResult>(
        queue, [&](auto done) { client->Payout(kEmail, kPassword, coins, std::move(done)); });
  }

  // The order of these members matters. data is built from folder, so folder comes first.
  // Destruction runs in reverse: the client goes before the log and queue it holds callbacks into,
  // and the folder goes last, after the sandbox that uses its files.
  sandbox_test::TempFolder folder;
  std::string data = folder.File("accounts.json");
  std::string key = sandbox_test::RandomCredential('K');
  std::string secret = sandbox_test::RandomCredential('S');
  sandbox_test::SandboxProcess sandbox;
  MainQueue queue;
  LogCapture log;
  std::unique_ptr<PaymentClient> client;
};

TEST_F(PaymentClientSandboxTest, PurchaseSignsInPaysAndCompletesOnTheCallersThread) {
  StartSandbox();
  const auto caller = std::this_thread::get_id();
  std::optional<PurchaseResult> result;
  std::thread::id ranOn;
  // Called directly and not through the Purchase helper, because the thread has to be read inside
  // the completion itself.
  client->Purchase(kEmail, kPassword, 5, [&](PurchaseResult value) {
    ranOn = std::this_thread::get_id();
    result = value;
  });
  ASSERT_TRUE(queue.RunUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, PurchaseResult::Purchased);
  EXPECT_EQ(ranOn, caller) << "completions arrive through the injected post";
  // 40 - 5 = 35. Reading the balance stops the sandbox, so it has to be the last step that needs
  // it.
  EXPECT_EQ(StoredBalance(), "35");
}

TEST_F(PaymentClientSandboxTest, WrongPasswordAndInsufficientBalanceLeaveTheBalance) {
  StartSandbox();
  EXPECT_EQ(Purchase("wrong password", 5), PurchaseResult::SignInFailed);
  // 41 is one dollar more than the account holds, and the password is right, so only the balance
  // can refuse it.
  EXPECT_EQ(Purchase(kPassword, 41), PurchaseResult::InsufficientBalance);
  EXPECT_EQ(StoredBalance(), "40");
}

// 250 coins are 2.5 dollars, and both sides of the transfer are checked: the account goes from 40
// to 42.5 and the merchant from 100 to 97.5.
TEST_F(PaymentClientSandboxTest, PayoutOf250CoinsSendsTwoDollarsFifty) {
  StartSandbox();
  EXPECT_EQ(Payout(250), PayoutResult::Paid);
  EXPECT_EQ(StoredBalance(), "42.5");
  EXPECT_NE(sandbox_test::RunSandbox({"merchant", "show", "--data", data}).output.find("$97.5"),
            std::string::npos);
}

TEST_F(PaymentClientSandboxTest, PayoutWithoutTrueInTheAnswerIsNotConfirmed) {
  // One dollar cannot cover the 2.5 dollars of the payout. The funds are changed before the
  // sandbox starts. The result is NotConfirmed and not RequestFailed, so the request itself
  // succeeded and only the confirming text was absent.
  SetMerchantFunds("1");
  StartSandbox();
  EXPECT_EQ(Payout(250), PayoutResult::NotConfirmed);
  EXPECT_EQ(StoredBalance(), "40");
}

TEST_F(PaymentClientSandboxTest, StoppedSandboxIsAFailure) {
  StartSandbox();
  sandbox.Stop();
  // A purchase signs in first, so a dead server shows up as SignInFailed and the payment step is
  // not reached.
  EXPECT_EQ(Purchase(kPassword, 5), PurchaseResult::SignInFailed);
  EXPECT_EQ(Payout(250), PayoutResult::RequestFailed);
  // Pay is called on its own to get the raw answer, since the transport error text is not visible
  // in a PurchaseResult or PayoutResult.
  const auto pay = Await<PaymentAnswer>(queue, [&](auto done) { client->Pay(5, "tok", done); });
  ASSERT_TRUE(pay);
  EXPECT_FALSE(pay->transportOk);
  EXPECT_NE(pay->transportError.find("connect"), std::string::npos) << pay->transportError;
  EXPECT_EQ(StoredBalance(), "40");
}

// Drives a success, a refused sign-in, a payout and a failed connection, so the log lines of each
// of these outcomes are searched.
TEST_F(PaymentClientSandboxTest, LogLinesHoldNoCredentialOrPassword) {
  StartSandbox();
  EXPECT_EQ(Purchase(kPassword, 5), PurchaseResult::Purchased);
  EXPECT_EQ(Purchase("another Secret!", 5), PurchaseResult::SignInFailed);
  EXPECT_EQ(Payout(250), PayoutResult::Paid);
  sandbox.Stop();
  EXPECT_EQ(Payout(100), PayoutResult::RequestFailed);

  const auto lines = log.Lines();
  // Without a minimum count the searches below would also pass on an empty log.
  ASSERT_GE(lines.size(), 6u) << "each request and each result is logged";
  // Each password is looked for both raw and percent-encoded, since a logged target would hold the
  // encoded form. The short pieces "pa ss" and "pa%20ss" also catch a line that shows only part of
  // the password.
  const std::string forbidden[] = {
      key,     secret,    kPassword,         PercentEncode(kPassword),
      "pa ss", "pa%20ss", "another Secret!", PercentEncode("another Secret!")};
  for (const auto& line : lines) {
    for (const auto& text : forbidden) {
      EXPECT_EQ(line.find(text), std::string::npos) << "log line shows a secret: " << line;
    }
    // The quoted word would appear if a sign-in answer's body were logged.
    EXPECT_EQ(line.find("\"token\""), std::string::npos) << line;
  }
  const auto sandboxLog = sandbox.Log();
  for (const auto& text : forbidden) {
    EXPECT_EQ(sandboxLog.find(text), std::string::npos) << "the sandbox log shows a secret";
  }
}

// Runs the client against an in-process server whose answers each test supplies as a function. A
// test creates its server first and the client second, because the client needs the port; as
// locals they are then destroyed client first.
class PaymentClientScriptedTest : public ::testing::Test {
 protected:
  std::unique_ptr<PaymentClient> ClientFor(const ScriptedServer& server) {
    return std::make_unique<PaymentClient>(LoopbackSettings(server.Port(), key, secret),
                                           queue.Poster(), log.Sink());
  }

  std::string key = sandbox_test::RandomCredential('K');
  std::string secret = sandbox_test::RandomCredential('S');
  MainQueue queue;
  LogCapture log;
};

TEST_F(PaymentClientScriptedTest, RequestsOnTheWireMatchTheApi) {
  ScriptedServer server([](const payment_test::RecordedRequest& request) -> ScriptedReply {
    // Finding the text at position 0 is a prefix test; the target also carries the query, so
    // comparing it for equality would not match.
    if (request.target.rfind("/api/authentication", 0) == 0) {
      return {200, R"({"success":true,"token":"T0K3N"})"};
    }
    return {200, R"({"success":true})"};
  });
  auto client = ClientFor(server);
  EXPECT_EQ(Await<PurchaseResult>(queue,
                                  [&](auto done) { client->Purchase(kEmail, kPassword, 5, done); }),
            PurchaseResult::Purchased);
  EXPECT_EQ(
      Await<PayoutResult>(queue, [&](auto done) { client->Payout(kEmail, kPassword, 250, done); }),
      PayoutResult::Paid);

  const auto requests = server.Requests();
  // The purchase makes two requests, sign-in and payment, and the payout makes one. They run one
  // after the other, so the recorded order is fixed.
  ASSERT_EQ(requests.size(), 3u);
  // The space becomes %20 and not a plus sign, and é is escaped as its two UTF-8 bytes, %C3%A9.
  const std::string account = "email=player%2B1%40example.com&password=pa%20ss%26w%3Drd%2F%C3%A9";
  EXPECT_EQ(requests[0].target, "/api/authentication?" + account);
  EXPECT_EQ(requests[1].target, "/api/payment_request?amount=5&order_id=44444");
  EXPECT_EQ(requests[2].target, "/api/withdraw?" + account + "&amount=2.5");
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "");
    // Only headers starting with X- are compared, in the order they were sent, so the ordinary
    // HTTP headers are free to vary.
    std::vector<std::pair<std::string, std::string>> ours;
    for (const auto& header : request.headers) {
      if (header.first.rfind("X-", 0) == 0) {
        ours.push_back(header);
      }
    }
    std::vector<std::pair<std::string, std::string>> expected;
    if (request.target.rfind("/api/payment_request", 0) == 0) {
      // The token from the sign-in answer is passed on with the payment only, ahead of the two
      // credential headers.
      expected.emplace_back("X-Token", "T0K3N");
    }
    expected.emplace_back("X-Authorization", key);
    expected.emplace_back("X-Authorization-Secret", secret);
    EXPECT_EQ(ours, expected) << request.target;
  }
}

TEST_F(PaymentClientScriptedTest, ServerErrorsAreFailuresWhateverTheBody) {
  ScriptedServer server([](const payment_test::RecordedRequest& request) -> ScriptedReply {
    if (request.target.rfind("/api/authentication", 0) == 0) {
      // The body holds a usable token, so a client that skipped the status check would go on to
      // pay.
      return {500, R"({"token":"looks-valid"})"};
    }
    return {500, R"({"success":true})"};
  });
  auto client = ClientFor(server);
  EXPECT_EQ(Await<PurchaseResult>(queue,
                                  [&](auto done) { client->Purchase(kEmail, kPassword, 5, done); }),
            PurchaseResult::SignInFailed);
  EXPECT_EQ(
      Await<PayoutResult>(queue, [&](auto done) { client->Payout(kEmail, kPassword, 250, done); }),
      PayoutResult::RequestFailed)
      << "a 500 carrying \"true\" is still a failed request";
  const auto pay = Await<PaymentAnswer>(queue, [&](auto done) { client->Pay(5, "t", done); });
  ASSERT_TRUE(pay);
  // An HTTP error still counts as a completed transport; it is the status of 500 that makes
  // Succeeded false.
  EXPECT_TRUE(pay->transportOk);
  EXPECT_EQ(pay->status, 500u);
  EXPECT_FALSE(pay->Succeeded());
}

TEST_F(PaymentClientScriptedTest, EscapedTokensRestartABoundedNumberOfTimes) {
  ScriptedServer server([](const payment_test::RecordedRequest&) -> ScriptedReply {
    // Inside the raw string the token is ab\/cd. Its backslash counts as an escape, and since each
    // sign-in returns the same token, the restarts run out.
    return {200, R"({"success":true,"token":"ab\/cd"})"};
  });
  auto client = ClientFor(server);
  EXPECT_EQ(Await<PurchaseResult>(queue,
                                  [&](auto done) { client->Purchase(kEmail, kPassword, 5, done); }),
            PurchaseResult::TokenRetriesExhausted);
  const auto requests = server.Requests();
  // The first sign-in is not a restart, hence the extra one.
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(PurchaseFlow::kMaxTokenRestarts + 1));
  for (const auto& request : requests) {
    EXPECT_EQ(request.target.rfind("/api/authentication", 0), 0u) << "never pays with it";
  }
}

TEST_F(PaymentClientScriptedTest, OversizedAnswerIsAFailure) {
  ScriptedServer server([](const payment_test::RecordedRequest&) -> ScriptedReply {
    // The body begins with the text that would confirm a payout, and at kMaxAnswerBytes + 4 bytes
    // it is just over the limit. Accepting it, or cutting it short, would give Paid.
    return {200, "true" + std::string(kMaxAnswerBytes, 'x')};
  });
  auto client = ClientFor(server);
  EXPECT_EQ(
      Await<PayoutResult>(queue, [&](auto done) { client->Payout(kEmail, kPassword, 250, done); }),
      PayoutResult::RequestFailed);
}

TEST_F(PaymentClientScriptedTest, DestroyingTheClientMidRequestDropsTheCompletion) {
  // The test holds this lock to keep the server from answering. The handler blocks on it and
  // replies only after the unlock.
  std::mutex gate;
  gate.lock();
  ScriptedServer server([&](const payment_test::RecordedRequest&) -> ScriptedReply {
    std::lock_guard wait(gate);
    return {200, R"({"success":true})"};
  });
  bool called = false;
  {
    auto client = ClientFor(server);
    client->Payout(kEmail, kPassword, 250, [&](PayoutResult) { called = true; });
    // Waits until the server has recorded the request, so that the client is destroyed while an
    // answer is pending and not before anything was sent.
    while (server.Requests().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The handler has to be released before the server goes out of scope, and only after the client
  // is gone, so the answer comes too late to be delivered.
  gate.unlock();
  // With a limit of zero this still runs the tasks already queued, because the wait checks for
  // tasks before the deadline. It returns once the queue is empty, so a completion that had been
  // posted would show in called.
  queue.RunUntil([] { return false; }, std::chrono::seconds(0));
  EXPECT_FALSE(called);
}

TEST_F(PaymentClientScriptedTest, SilentServerTimesOut) {
  std::mutex gate;
  gate.lock();
  ScriptedServer server([&](const payment_test::RecordedRequest&) -> ScriptedReply {
    std::lock_guard wait(gate);
    return {200, R"({"success":true})"};
  });
  auto settings = LoopbackSettings(server.Port(), key, secret);
  // Replaces the 30 seconds of LoopbackSettings, so the client gives up quickly while the handler
  // is still blocked.
  settings.requestTimeout = std::chrono::milliseconds(300);
  PaymentClient client(settings, queue.Poster(), log.Sink());
  const auto result =
      Await<PayoutResult>(queue, [&](auto done) { client.Payout(kEmail, kPassword, 250, done); });
  // Released before the checks, so the server's handler can finish whatever their outcome.
  gate.unlock();
  EXPECT_EQ(result, PayoutResult::RequestFailed);
  bool timedOut = false;
  for (const auto& line : log.Lines()) {
    // Either wording is accepted, because the text may come from the client or from the library
    // below it.
    timedOut = timedOut || line.find("timeout") != std::string::npos ||
               line.find("timed out") != std::string::npos;
  }
  EXPECT_TRUE(timedOut);
}

TEST_F(PaymentClientScriptedTest, RefusesPlainHttpBeyondLoopbackWithoutSending) {
  PaymentSettings settings;
  // Filled in by hand because ParsePaymentHost refuses this address. The client therefore has to
  // make the check itself.
  settings.host = PaymentHost{false, "pay.virelle.example", 80};
  settings.credentials = {key, secret};
  PaymentClient client(settings, queue.Poster(), log.Sink());
  EXPECT_NE(client.ConfigurationError().find("loopback"), std::string::npos);
  // A misconfigured client still completes the call through the queue, so a caller that never
  // asked for the configuration error gets a failure and does not wait forever.
  EXPECT_EQ(
      Await<PayoutResult>(queue, [&](auto done) { client.Payout(kEmail, kPassword, 250, done); }),
      PayoutResult::RequestFailed);
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.find(key), std::string::npos);
    EXPECT_EQ(line.find("pa%20ss"), std::string::npos);
  }
}

TEST_F(PaymentClientScriptedTest, BadCredentialsAreAConfigurationError) {
  // Port 1 is never contacted, as no request is made; the settings are judged when the error is
  // read.
  PaymentSettings settings = LoopbackSettings(1, "short", secret);
  PaymentClient client(settings, queue.Poster(), log.Sink());
  EXPECT_NE(client.ConfigurationError().find("64 letters and digits"), std::string::npos);
  // The message states the rule but does not repeat the rejected key.
  EXPECT_EQ(client.ConfigurationError().find("short"), std::string::npos);
}

// HTTPS: the chain must lead to a trusted certificate and the certificate must name the host.
class PaymentClientTlsTest : public PaymentClientScriptedTest {
 protected:
  // Creates a certificate for the given names and uses it twice: the server presents it, and the
  // file at caFile lets a client trust it. Being self-signed, it is its own root. Must run before
  // PayoutOver, which needs the server's port.
  void Serve(const std::vector<std::string>& names) {
    const auto certificate = payment_test::MakeSelfSignedCertificate(names);
    caFile = folder.File("ca.pem");
    std::ofstream(caFile) << certificate.certificatePem;
    tls.use_certificate_chain(
        boost::asio::buffer(certificate.certificatePem.data(), certificate.certificatePem.size()));
    tls.use_private_key(boost::asio::buffer(certificate.keyPem.data(), certificate.keyPem.size()),
                        boost::asio::ssl::context::pem);
    server = std::make_unique<ScriptedServer>(
        [](const payment_test::RecordedRequest&) -> ScriptedReply {
          return {200, R"({"success":true})"};
        },
        &tls);
  }

  // Makes one payout with a fresh client. Without trust, caFile keeps its default, so the test's
  // certificate is unknown to the client.
  std::optional<PayoutResult> PayoutOver(const std::string& host, bool trust) {
    PaymentSettings settings;
    settings.host =
        *ParsePaymentHost("https://" + host + ":" + std::to_string(server->Port())).host;
    settings.credentials = {key, secret};
    if (trust) {
      settings.caFile = caFile;
    }
    PaymentClient client(settings, queue.Poster(), log.Sink());
    return Await<PayoutResult>(queue,
                               [&](auto done) { client.Payout(kEmail, kPassword, 250, done); });
  }

  sandbox_test::TempFolder folder;
  std::string caFile;
  // Declared before the server, which keeps a pointer to it, so that it is destroyed after the
  // server.
  boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
  std::unique_ptr<ScriptedServer> server;
};

TEST_F(PaymentClientTlsTest, TrustedCertificateForTheHostIsAccepted) {
  Serve({"DNS:localhost", "IP:127.0.0.1"});
  EXPECT_EQ(PayoutOver("localhost", true), PayoutResult::Paid);
  EXPECT_EQ(PayoutOver("127.0.0.1", true), PayoutResult::Paid);
  EXPECT_EQ(server->Requests().size(), 2u);
}

// The name matches here, so the missing trust is the only reason for the refusal.
TEST_F(PaymentClientTlsTest, UntrustedCertificateIsRefusedBeforeSending) {
  Serve({"DNS:localhost"});
  EXPECT_EQ(PayoutOver("localhost", false), PayoutResult::RequestFailed);
  EXPECT_TRUE(server->Requests().empty()) << "nothing may be sent to an unverified host";
}

TEST_F(PaymentClientTlsTest, CertificateForAnotherHostIsRefused) {
  // Trusted, but it names localhost and the client asked for 127.0.0.1.
  Serve({"DNS:localhost"});
  EXPECT_EQ(PayoutOver("127.0.0.1", true), PayoutResult::RequestFailed);
  EXPECT_TRUE(server->Requests().empty());
  bool mentioned = false;
  // Looks for the handshake message, since RequestFailed alone would also result from a failed
  // connection.
  for (const auto& line : log.Lines()) {
    mentioned = mentioned || line.find("TLS handshake failed") != std::string::npos;
  }
  EXPECT_TRUE(mentioned);
}

}  // namespace
}  // namespace quarzel::payment
