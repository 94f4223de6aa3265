/*
 * Checks the exact text of the requests the client sends: escaped query values, the dollar amount,
 * the order of the headers, and the form of the target meant for logs. The builders turn their
 * arguments and the credentials into a PaymentRequest without any network, so whole targets can be
 * compared as strings.
 */
#include "backend/payment/payment_requests.h"

#include <gtest/gtest.h>

namespace quarzel::payment {
namespace {

// The two values differ, so swapped headers would be noticed.
const PaymentCredentials kCredentials{std::string(64, 'K'), std::string(64, 'S')};

// Keeps the order of the headers, so comparing the result also checks their sequence.
std::vector<std::string> HeaderNames(const PaymentRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) {
    names.push_back(name);
  }
  return names;
}

// Escaping works on bytes and not on characters, with upper-case hex digits: the three UTF-8 bytes
// of € become %E2%82%AC. The length 3 keeps the leading NUL in its string.
TEST(PaymentRequests, PercentEncodesEverythingOutsideTheUnreservedSet) {
  const std::pair<std::string, std::string> cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"player@example.com", "player%40example.com"},
      {"a+b c", "a%2Bb%20c"},
      {"&=?#/%", "%26%3D%3F%23%2F%25"},
      {"!*'();:$,[]", "%21%2A%27%28%29%3B%3A%24%2C%5B%5D"},
      {"\"\\", "%22%5C"},
      {"é", "%C3%A9"},
      {"€", "%E2%82%AC"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(PercentEncode(text), encoded) << text;
  }
}

// Trailing zeros are dropped, and so is the point when no cents remain: 250 gives 2.5, 100 gives
// 1, while 1005 keeps its inner zero as 10.05. The sign survives, as -250 shows.
TEST(PaymentRequests, CoinsBecomeTheShortestDollarText) {
  const std::pair<long long, const char*> cases[] = {
      {250, "2.5"},    {150, "1.5"}, {100, "1"},
      {1, "0.01"},     {10, "0.1"},  {0, "0"},
      {1005, "10.05"}, {99, "0.99"}, {2147483647, "21474836.47"},
      {-250, "-2.5"},
  };
  for (const auto& [coins, text] : cases) {
    EXPECT_EQ(CoinsToDollarsText(coins), text) << coins;
  }
}

TEST(PaymentRequests, SignInCarriesEscapedAccountAndTheCredentialHeaders) {
  const auto request = BuildSignInRequest("a+b@example.com", "p&ss=w ord", kCredentials);
  EXPECT_EQ(request.target,
            "/api/authentication?email=a%2Bb%40example.com&password=p%26ss%3Dw%20ord");
  EXPECT_EQ(HeaderNames(request),
            (std::vector<std::string>{"X-Authorization", "X-Authorization-Secret"}));
  EXPECT_EQ(request.headers[0].second, kCredentials.apiKey);
  EXPECT_EQ(request.headers[1].second, kCredentials.apiSecret);
}

TEST(PaymentRequests, PaySetsTheTokenBeforeTheCredentials) {
  const auto request = BuildPayRequest(5, "tok123", kCredentials);
  EXPECT_EQ(request.target, "/api/payment_request?amount=5&order_id=44444");
  EXPECT_EQ(HeaderNames(request),
            (std::vector<std::string>{"X-Token", "X-Authorization", "X-Authorization-Secret"}));
  EXPECT_EQ(request.headers[0].second, "tok123");
  // A second amount shows that only the amount varies while the order id stays the same.
  EXPECT_EQ(BuildPayRequest(15, "t", kCredentials).target,
            "/api/payment_request?amount=15&order_id=44444");
}

TEST(PaymentRequests, WithdrawCarriesTheAmountInDollars) {
  const auto request = BuildWithdrawRequest("p@x.io", "pw", 250, kCredentials);
  EXPECT_EQ(request.target, "/api/withdraw?email=p%40x.io&password=pw&amount=2.5");
  EXPECT_EQ(HeaderNames(request),
            (std::vector<std::string>{"X-Authorization", "X-Authorization-Secret"}));
  EXPECT_EQ(BuildWithdrawRequest("p@x.io", "pw", 1, kCredentials).target,
            "/api/withdraw?email=p%40x.io&password=pw&amount=0.01");
}

TEST(PaymentRequests, LoggedTargetsHideThePassword) {
  // The & is escaped in a target, so the loop searches for "Sup3r", the part before it, which
  // reads the same raw or encoded.
  const std::string password = "Sup3r&Secret";
  const PaymentRequest requests[] = {
      BuildSignInRequest("p@x.io", password, kCredentials),
      BuildWithdrawRequest("p@x.io", password, 250, kCredentials),
      BuildPayRequest(5, "tok", kCredentials),
  };
  for (const auto& request : requests) {
    EXPECT_EQ(request.loggedTarget.find("Sup3r"), std::string::npos) << request.loggedTarget;
    EXPECT_EQ(request.loggedTarget.find(kCredentials.apiKey), std::string::npos);
    // Applied to each target, this also rules out the word "token" itself.
    EXPECT_EQ(request.loggedTarget.find("tok"), std::string::npos);
  }
  EXPECT_EQ(requests[1].loggedTarget, "/api/withdraw?email=p%40x.io&password=***&amount=2.5");
}

}  // namespace
}  // namespace quarzel::payment
