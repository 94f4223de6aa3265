/*
 * Plays the server's side of a purchase by hand: canned answers go into a PurchaseFlow and the
 * step it returns is checked, so no network is needed. Start comes first, then a sign-in answer,
 * and a pay answer follows where the returned step was Pay. A token with an escape in it leads
 * back to SignIn until the allowance of restarts is spent. PayoutResultOf holds no such state and
 * is checked as a mapping from one answer to one result.
 */
#include "backend/payment/purchase_flow.h"

#include <gtest/gtest.h>

namespace quarzel::payment {
namespace {

PaymentAnswer Ok(std::string body) {
  return {true, 200, std::move(body), ""};
}
PaymentAnswer Status(unsigned status, std::string body) {
  return {true, status, std::move(body), ""};
}
// Status 0 and an empty body go with a failed connection, so this differs from a server that
// answered with an error status.
PaymentAnswer Down() {
  return {false, 0, "", "could not connect"};
}

using Kind = PurchaseFlow::StepKind;

TEST(PurchaseFlow, SignsInThenPaysWithTheToken) {
  PurchaseFlow flow;
  EXPECT_EQ(flow.Start().kind, Kind::SignIn);
  const auto pay = flow.OnSignInAnswer(Ok(R"({"success":true,"token":"t0k"})"));
  ASSERT_EQ(pay.kind, Kind::Pay);
  EXPECT_EQ(pay.token, "t0k");
  const auto done = flow.OnPayAnswer(Ok(R"({"success":true})"));
  EXPECT_EQ(done.kind, Kind::Finish);
  EXPECT_EQ(done.result, PurchaseResult::Purchased);
}

TEST(PurchaseFlow, MapsEachFailure) {
  // A 401 fails the sign-in even though its body holds a token. The token with a raw CR LF between
  // a and b ends the purchase before a Pay step, unlike the escaped tokens in the later tests,
  // which lead to a new sign-in.
  const struct {
    const char* what;
    PaymentAnswer signIn;
    // Empty means the flow must finish on the sign-in answer alone; if it asks to pay instead, the
    // check for Finish fails.
    std::optional<PaymentAnswer> pay;
    PurchaseResult result;
  } cases[] = {
      {"sign-in refused", Status(401, R"({"token":"x"})"), std::nullopt,
       PurchaseResult::SignInFailed},
      {"sign-in unreachable", Down(), std::nullopt, PurchaseResult::SignInFailed},
      {"sign-in empty", Ok(""), std::nullopt, PurchaseResult::SignInFailed},
      {"no token marker", Ok(R"({"success":true})"), std::nullopt, PurchaseResult::PayFailed},
      {"unsendable token", Ok("{\"token\":\"a\r\nb\"}"), std::nullopt, PurchaseResult::PayFailed},
      {"insufficient", Ok(R"({"token":"t"})"), Status(402, R"({"message":"Insufficient balance"})"),
       PurchaseResult::InsufficientBalance},
      {"pay 500", Ok(R"({"token":"t"})"), Status(500, "oops"), PurchaseResult::PayFailed},
      {"pay unreachable", Ok(R"({"token":"t"})"), Down(), PurchaseResult::PayFailed},
      {"pay 200 empty", Ok(R"({"token":"t"})"), Ok(""), PurchaseResult::PayFailed},
  };
  for (const auto& c : cases) {
    PurchaseFlow flow;
    flow.Start();
    auto step = flow.OnSignInAnswer(c.signIn);
    if (c.pay) {
      ASSERT_EQ(step.kind, Kind::Pay) << c.what;
      step = flow.OnPayAnswer(*c.pay);
    }
    EXPECT_EQ(step.kind, Kind::Finish) << c.what;
    EXPECT_EQ(step.result, c.result) << c.what;
  }
}

TEST(PurchaseFlow, EscapedTokenSignsInAgainUpToTheBound) {
  // The raw literal keeps the backslash, so the flow sees the JSON escape \/ inside the token.
  const auto escaped = Ok(R"({"token":"ab\/cd"})");
  PurchaseFlow flow;
  flow.Start();
  for (int restart = 1; restart <= PurchaseFlow::kMaxTokenRestarts; ++restart) {
    const auto step = flow.OnSignInAnswer(escaped);
    ASSERT_EQ(step.kind, Kind::SignIn) << "restart " << restart;
    EXPECT_EQ(flow.Restarts(), restart);
  }
  // The loop has used up the allowance: with a bound of N, the first N escaped tokens restart and
  // number N+1 finishes.
  const auto last = flow.OnSignInAnswer(escaped);
  EXPECT_EQ(last.kind, Kind::Finish);
  EXPECT_EQ(last.result, PurchaseResult::TokenRetriesExhausted);
  EXPECT_FALSE(PurchaseMessage(last.result).empty());
}

TEST(PurchaseFlow, CleanTokenAfterARestartIsPaidWith) {
  // With an allowance of one, the first answer spends it, and the clean token that follows must
  // still be accepted.
  PurchaseFlow flow(1);
  flow.Start();
  EXPECT_EQ(flow.OnSignInAnswer(Ok(R"({"token":"a\\b"})")).kind, Kind::SignIn);
  const auto pay = flow.OnSignInAnswer(Ok(R"({"token":"clean"})"));
  ASSERT_EQ(pay.kind, Kind::Pay);
  EXPECT_EQ(pay.token, "clean");
  // A new purchase gets the full allowance again.
  flow.Start();
  EXPECT_EQ(flow.Restarts(), 0);
}

TEST(PayoutResultOf, PaidOnlyWhenASuccessfulAnswerSaysTrue) {
  struct Case {
    const char* what;
    PaymentAnswer answer;
    PayoutResult result;
  };
  // The status outranks the body: the 403 row has true in it and still counts as a failed request,
  // while a 200 with false is an answer that does not confirm.
  const Case cases[] = {
      {"confirmed", Ok(R"({"withdraw":true})"), PayoutResult::Paid},
      {"answered without true", Ok(R"({"withdraw":false})"), PayoutResult::NotConfirmed},
      {"refused, even with true in it", Status(403, R"({"true":true})"),
       PayoutResult::RequestFailed},
      {"success with no body", Ok(""), PayoutResult::RequestFailed},
      {"no connection", Down(), PayoutResult::RequestFailed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PayoutResultOf(c.answer), c.result) << c.what;
}

}  // namespace
}  // namespace quarzel::payment
