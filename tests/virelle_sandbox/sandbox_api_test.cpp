/*
 * Drives SandboxApi in process, without a network: a request goes to Handle as a plain value, and
 * the tests check the status, the answer body and the balances left in the store. The fixture
 * supplies a data file in a temporary folder, random merchant credentials, and a clock and sender
 * address that a test can change. A payment needs a token from an earlier sign-in and moves money
 * from the account to the merchant funds. A withdrawal carries the email and password itself and
 * moves money the other way. The last test checks the query parser alone.
 */
#include "tools/virelle_sandbox/sandbox_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/virelle_sandbox/sandbox_process.h"

namespace virelle {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// GoogleTest builds a new fixture for each test, so balances, tokens and failure counts start
// afresh and the tests do not depend on their order.
class SandboxApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store.Load(), "");
    // Amounts are in cents: the merchant starts with 10 dollars and the player with 40. The
    // password holds a space and an ampersand on purpose, so a query has to send them as %20 and
    // %26; a bare ampersand would end the parameter.
    ASSERT_EQ(store.Update([](SandboxData& data) {
      data.merchantFundsCents = 1000;
      data.accounts.push_back({"player@example.com", HashPassword("pa ss&word"), 4000});
      return true;
    }),
              "");
  }

  Headers Credentials() const {
    return {{"X-Authorization", key}, {"X-Authorization-Secret", secret}};
  }

  // The API is told the size of a body, not its content. The address is read at the time of the
  // call, so a test changes the sender by assigning the member.
  ApiAnswer Post(const std::string& target, Headers headers, std::size_t bodyBytes = 0) {
    return api.Handle({"POST", target, std::move(headers), bodyBytes, address});
  }
  // Sends the merchant credentials but no X-Token, which is enough for sign-in and withdrawal but
  // not for a payment.
  ApiAnswer Post(const std::string& target) { return Post(target, Credentials()); }

  std::string SignInToken() {
    const auto answer =
        Post("/api/authentication?email=player%40example.com&password=pa%20ss%26word");
    EXPECT_EQ(answer.status, 200u) << answer.body;
    // The marker is 9 characters long and the token after it 64, hence the offsets in the next
    // line.
    const auto at = answer.body.find("\"token\":\"");
    return answer.body.substr(at + 9, 64);
  }

  std::int64_t Balance() { return store.Data().Find("player@example.com")->balanceCents; }

  // Members are built in this order and destroyed in reverse: the store needs the folder's path,
  // and the API needs the store and both credentials.
  sandbox_test::TempFolder folder;
  SandboxStore store{folder.File("data.json")};
  std::string key = sandbox_test::RandomCredential('K');
  std::string secret = sandbox_test::RandomCredential('S');
  std::chrono::steady_clock::time_point now{};
  std::string address = "10.0.0.1";
  // The clock function reads the member at each call, so adding to it moves the API's time without
  // any sleeping.
  SandboxApi api{store, {key, secret}, [this] { return now; }};
};

TEST_F(SandboxApiTest, ChecksBothCredentialHeaders) {
  const std::string target =
      "/api/authentication?email=player%40example.com&password=pa%20ss%26word";
  std::string wrongKey = key;
  // Changes the last character to one that surely differs, keeping the length, so the key is wrong
  // by its content alone.
  wrongKey.back() = wrongKey.back() == 'a' ? 'b' : 'a';
  // The repeated key puts the wrong value first and the right one second: a lookup that let the
  // last header win would accept it.
  const struct {
    const char* what;
    Headers headers;
  } refused[] = {
      {"none", {}},
      {"key only", {{"X-Authorization", key}}},
      {"secret only", {{"X-Authorization-Secret", secret}}},
      {"wrong key", {{"X-Authorization", wrongKey}, {"X-Authorization-Secret", secret}}},
      {"key and secret swapped", {{"X-Authorization", secret}, {"X-Authorization-Secret", key}}},
      {"prefix of the key",
       {{"X-Authorization", key.substr(0, 63)}, {"X-Authorization-Secret", secret}}},
      {"key repeated",
       {{"X-Authorization", wrongKey},
        {"X-Authorization", key},
        {"X-Authorization-Secret", secret}}},
  };
  for (const auto& c : refused) {
    const auto answer = Post(target, c.headers);
    EXPECT_EQ(answer.status, 401u) << c.what;
    EXPECT_EQ(answer.body.find("token"), std::string::npos) << c.what;
  }
  EXPECT_EQ(Post(target, {{"x-authorization", key}, {"X-AUTHORIZATION-SECRET", secret}}).status,
            200u)
      << "header names are case-insensitive";
}

TEST_F(SandboxApiTest, SignInAnswerEndsWithTheToken) {
  const auto answer =
      Post("/api/authentication?email=PLAYER%40example.com&password=pa%20ss%26word");
  ASSERT_EQ(answer.status, 200u);
  const auto at = answer.body.rfind("\"token\":\"");
  ASSERT_NE(at, std::string::npos);
  // After the marker come 64 characters of token, then the closing quote and brace, so nothing may
  // be added to the answer behind the token.
  EXPECT_EQ(answer.body.size(), at + 9 + 64 + 2) << answer.body;
  EXPECT_EQ(answer.body.substr(answer.body.size() - 2), "\"}");
}

TEST_F(SandboxApiTest, WrongPasswordOrUnknownAccountIsRefusedAlike) {
  const auto wrong = Post("/api/authentication?email=player%40example.com&password=nope");
  const auto unknown = Post("/api/authentication?email=who%40example.com&password=pa%20ss%26word");
  EXPECT_EQ(wrong.status, 401u);
  // Equal bodies keep the answer from telling whether an email has an account.
  EXPECT_EQ(wrong.body, unknown.body);
  EXPECT_EQ(wrong.body.find("token"), std::string::npos);
}

TEST_F(SandboxApiTest, PayMovesMoneyAndReportsInsufficientBalance) {
  const auto token = SignInToken();
  const auto paid =
      Post("/api/payment_request?amount=15&order_id=44444",
           {{"X-Token", token}, {"X-Authorization", key}, {"X-Authorization-Secret", secret}});
  EXPECT_EQ(paid.status, 200u) << paid.body;
  // 15 dollars are 1500 cents: the account goes from 4000 to 2500 and the merchant from 1000 to
  // 2500. The next payment, 2600 cents, is then more than the account holds.
  EXPECT_EQ(Balance(), 2500);
  EXPECT_EQ(store.Data().merchantFundsCents, 2500);

  const auto refused =
      Post("/api/payment_request?amount=26&order_id=44445",
           {{"X-Token", token}, {"X-Authorization", key}, {"X-Authorization-Secret", secret}});
  EXPECT_EQ(refused.status, 402u);
  EXPECT_NE(refused.body.find("Insufficient balance"), std::string::npos);
  EXPECT_EQ(Balance(), 2500) << "a refused payment leaves the balance";
}

TEST_F(SandboxApiTest, PayNeedsALiveToken) {
  const auto token = SignInToken();
  auto pay = [&](const std::string& t) {
    return Post("/api/payment_request?amount=1&order_id=44444",
                {{"X-Token", t}, {"X-Authorization", key}, {"X-Authorization-Secret", secret}});
  };
  EXPECT_EQ(Post("/api/payment_request?amount=1&order_id=44444").status, 401u) << "no token";
  // This token has the length of a real one, so it is refused for being unknown and not for its
  // form.
  EXPECT_EQ(pay(std::string(64, 'a')).status, 401u) << "unknown token";
  // The token was issued before the clock moves, so it is now one second past its lifetime.
  now += SandboxApi::kTokenLifetime + std::chrono::seconds(1);
  EXPECT_EQ(pay(token).status, 401u) << "expired token";
  EXPECT_EQ(Balance(), 4000);
}

TEST_F(SandboxApiTest, WithdrawCreditsTheAccountFromMerchantFunds) {
  const auto paid =
      Post("/api/withdraw?email=player%40example.com&password=pa%20ss%26word&amount=2.5");
  EXPECT_EQ(paid.status, 200u);
  EXPECT_NE(paid.body.find("true"), std::string::npos);
  // 2.5 dollars are 250 cents, which leaves the merchant 750. The next request asks for 751, one
  // cent too many.
  EXPECT_EQ(Balance(), 4250);
  EXPECT_EQ(store.Data().merchantFundsCents, 750);

  const auto declined =
      Post("/api/withdraw?email=player%40example.com&password=pa%20ss%26word&amount=7.51");
  // A declined withdrawal still answers 200, unlike a payment without cover, which gets 402; the
  // caller has to read the body to tell success from refusal.
  EXPECT_EQ(declined.status, 200u);
  EXPECT_EQ(declined.body.find("true"), std::string::npos) << declined.body;
  EXPECT_EQ(Balance(), 4250);

  const auto wrong = Post("/api/withdraw?email=player%40example.com&password=bad&amount=1");
  EXPECT_EQ(wrong.status, 401u);
  EXPECT_EQ(Balance(), 4250);
}

TEST_F(SandboxApiTest, RefusesBadInputWithoutChangingAnything) {
  // The merchant credentials are right in each row, so the refusal comes from the request itself.
  // Several rows carry a password that is not the player's and still expect 400, not 401:
  // malformed input is reported before the password matters. An amount of 0 is refused too,
  // although ParseDollars accepts that text.
  const struct {
    const char* method;
    std::string target;
    std::size_t body;
    unsigned status;
  } cases[] = {
      {"POST", "/api/unknown", 0, 404},
      {"GET", "/api/withdraw?email=player%40example.com&password=x&amount=1", 0, 405},
      {"POST", "/api/withdraw?email=player%40example.com&password=pa%20ss%26word&amount=1", 3, 400},
      {"POST", "/api/authentication?email=player%40example.com", 0, 400},
      {"POST", "/api/authentication?email=player%4&password=x", 0, 400},
      {"POST", "/api/authentication?email=player%ZZexample.com&password=x", 0, 400},
      {"POST", "/api/authentication?email=a%40b.c&email=player%40example.com&password=x", 0, 400},
      {"POST", "/api/authentication?email=nobody&password=x", 0, 400},
      {"POST", "/api/withdraw?email=player%40example.com&password=pa%20ss%26word&amount=-1", 0,
       400},
      {"POST", "/api/withdraw?email=player%40example.com&password=pa%20ss%26word&amount=0", 0, 400},
      {"POST", "/api/withdraw?email=player%40example.com&password=pa%20ss%26word&amount=1e2", 0,
       400},
      {"POST", "/api/withdraw?email=player%40example.com&password=pa%20ss%26word&amount=0.001", 0,
       400},
      {"POST", "/api/withdraw?email=player%40example.com&password=pa%20ss%26word", 0, 400},
      {"POST", "/api/payment_request?amount=1&order_id=44444&" + std::string(3000, 'x'), 0, 414},
  };
  for (const auto& c : cases) {
    const auto answer = api.Handle({c.method, c.target, Credentials(), c.body, address});
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target.substr(0, 80);
    EXPECT_EQ(answer.body.find("true"), std::string::npos) << c.target.substr(0, 80);
  }
  // A live token rules out 401 as the cause, leaving the query to blame: a missing parameter, an
  // empty order id, one with a space, or an amount that is no number.
  const auto token = SignInToken();
  for (const char* query : {"amount=1", "order_id=44444", "amount=1&order_id=",
                            "amount=1&order_id=a%20b", "amount=x&order_id=1"}) {
    const auto answer =
        Post(std::string("/api/payment_request?") + query,
             {{"X-Token", token}, {"X-Authorization", key}, {"X-Authorization-Secret", secret}});
    EXPECT_EQ(answer.status, 400u) << query;
  }
  EXPECT_EQ(Balance(), 4000);
  EXPECT_EQ(store.Data().merchantFundsCents, 1000);
}

TEST_F(SandboxApiTest, StorageFailureIsAnErrorAndChangesNothing) {
  const auto token = SignInToken();
  // Replace the data file's folder entry with a folder, so the rename over it fails.
  std::filesystem::remove(folder.File("data.json"));
  std::filesystem::create_directory(folder.File("data.json"));
  // The entry inside keeps the folder from being empty, so a plain remove of that path would fail
  // as well.
  std::filesystem::create_directory(folder.File("data.json/keep"));
  const auto answer =
      Post("/api/payment_request?amount=1&order_id=44444",
           {{"X-Token", token}, {"X-Authorization", key}, {"X-Authorization-Secret", secret}});
  EXPECT_EQ(answer.status, 500u);
  EXPECT_EQ(answer.body.find("true"), std::string::npos);
  // The balance is read from the store's memory, since the file is gone: a failed save must not
  // leave the charge there.
  EXPECT_EQ(Balance(), 4000);
}

TEST_F(SandboxApiTest, PasswordChecksAreThrottledPerEmailAndPerAddress) {
  const std::string wrong = "/api/authentication?email=player%40example.com&password=wrong-pass";
  const std::string right =
      "/api/authentication?email=player%40example.com&password=pa%20ss%26word";
  const std::string payout =
      "/api/withdraw?email=player%40example.com&password=wrong-pass&amount=1";
  struct Step {
    std::string target;
    unsigned status;
  };
  // Sign-in and payout check the same password, so they share the count.
  const Step steps[] = {
      {wrong, 401}, {payout, 401}, {wrong, 401},  {payout, 401},
      {wrong, 401}, {wrong, 429},  {payout, 429}, {right, 429},
  };
  // The order of the steps matters because the failures add up: five wrong passwords are checked,
  // and from the sixth request on the answer is 429, even for the right password.
  for (const Step& step : steps) {
    const auto answer = Post(step.target);
    EXPECT_EQ(answer.status, step.status) << step.target;
    EXPECT_EQ(answer.body.find("true"), std::string::npos);
  }
  EXPECT_EQ(Balance(), 4000) << "nothing was paid out";
  now += std::chrono::minutes(16);
  EXPECT_EQ(Post(right).status, 200u) << "the lock ends with its window";
  EXPECT_EQ(Post(wrong).status, 401u) << "and a success clears the failures";

  // Spraying many accounts from one address.
  int refused = 0;
  // Each email is tried once, so the limit per email is not reached and any 429 comes from the
  // count kept for the address.
  for (int i = 0; i < 40; ++i) {
    const auto answer = Post("/api/authentication?email=user" + std::to_string(i) +
                             "%40example.com&password=x1y2z3");
    refused += answer.status == 429;
  }
  EXPECT_GE(refused, 9);
  address = "10.0.0.2";
  EXPECT_EQ(Post("/api/authentication?email=fresh%40example.com&password=x1y2z3").status, 401u)
      << "another address is not held up";
}

// An attempt has to be counted before or together with its password check. If it were counted only
// afterwards, several guesses could pass the limit at once and more than five would answer 401.
// The threads only read the fixture's members, so the test needs no lock of its own.
TEST_F(SandboxApiTest, ParallelGuessesGetNoMoreChecksThanTheLimit) {
  std::vector<std::thread> threads;
  std::atomic<int> checked{0};
  std::atomic<int> throttled{0};
  threads.reserve(20);
  for (int i = 0; i < 20; ++i) {
    threads.emplace_back([&, i] {
      const auto answer =
          Post("/api/authentication?email=player%40example.com&password=guess" + std::to_string(i));
      checked += answer.status == 401u;
      throttled += answer.status == 429u;
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(checked.load(), 5);
  EXPECT_EQ(throttled.load(), 15);
}

TEST_F(SandboxApiTest, AnOrderIsChargedOncePerSignIn) {
  const auto token = SignInToken();
  const auto pay = [&](const std::string& query, const std::string& withToken) {
    auto headers = Credentials();
    headers.emplace_back("X-Token", withToken);
    return Post("/api/payment_request?" + query, headers);
  };
  const auto first = pay("amount=2.50&order_id=44444", token);
  ASSERT_EQ(first.status, 200u) << first.body;
  EXPECT_EQ(Balance(), 3750);
  struct Repeat {
    std::string name;
    std::string query;
    unsigned status;
  };
  // A repeat is recognised by token and order id. With the same amount it gets the first answer
  // again without a charge; with another amount it conflicts and gets 409.
  const Repeat repeats[] = {
      {"the same payment again", "amount=2.50&order_id=44444", 200},
      {"and once more", "amount=2.50&order_id=44444", 200},
      {"the same order for another amount", "amount=9&order_id=44444", 409},
      {"the same order for a tiny amount", "amount=0.01&order_id=44444", 409},
  };
  for (const Repeat& r : repeats) {
    const auto answer = pay(r.query, token);
    EXPECT_EQ(answer.status, r.status) << r.name << ": " << answer.body;
    if (r.status == 200) {
      EXPECT_EQ(answer.body, first.body) << r.name << " is answered as the first time";
    }
    EXPECT_EQ(Balance(), 3750) << r.name << " charged again";
  }
  EXPECT_EQ(store.Data().transactions.size(), 1u);

  // The game's next purchase signs in again and sends the same fixed order id.
  const auto next = pay("amount=2.50&order_id=44444", SignInToken());
  // A new token makes the same order id a new order, so another 250 cents are taken: 3750 becomes
  // 3500.
  EXPECT_EQ(next.status, 200u);
  EXPECT_EQ(Balance(), 3500);

  // A refused payment is not remembered: once it fits, the order goes through.
  const auto later = SignInToken();
  // 100 dollars exceed the 3500 cents left. Had the refused order been kept, the retry for 10
  // dollars would get 409 for its different amount; instead it is charged and leaves 2500.
  EXPECT_EQ(pay("amount=100&order_id=55555", later).status, 402u);
  EXPECT_EQ(pay("amount=10&order_id=55555", later).status, 200u);
  EXPECT_EQ(Balance(), 2500);
}

TEST(SandboxQuery, DecodesEscapesAndRefusesRepeats) {
  const auto parsed = ParseQuery("email=a%40b.c&password=%2B%20x&empty=");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->at("email"), "a@b.c");
  EXPECT_EQ(parsed->at("password"), "+ x");
  // A parameter with an empty value is kept, so a caller can tell it from a missing one.
  EXPECT_EQ(parsed->at("empty"), "");
  // A repeated name fails the whole query instead of one value silently winning. So do an escape
  // with a digit that is not hexadecimal, an escape cut short, and an empty name.
  EXPECT_FALSE(ParseQuery("a=1&a=2"));
  EXPECT_FALSE(ParseQuery("a=%G1"));
  EXPECT_FALSE(ParseQuery("a=%1"));
  EXPECT_FALSE(ParseQuery("=1"));
}

}  // namespace
}  // namespace virelle
