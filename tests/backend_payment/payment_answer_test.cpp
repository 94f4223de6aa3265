/*
 * Checks how a raw payment answer is turned into a decision: the token taken from its text, the
 * tests a token must pass, the rule for success, and the exact names and messages shown for
 * results. The functions are called directly with fixed inputs, so no client, server or shared
 * state is involved. The tables print the failing input next to the mismatch.
 */
#include "backend/payment/payment_answer.h"

#include <gtest/gtest.h>

#include <vector>

#include "backend/payment/payment_results.h"

namespace quarzel::payment {
namespace {

// The token comes back as raw text, not JSON-decoded: a\"b keeps its backslash. A missing token,
// an empty one and an answer cut off after the marker all give nullopt.
TEST(PaymentAnswer, ExtractsTheTokenAsTheLastMember) {
  const struct {
    const char* answer;
    std::optional<std::string> token;
  } cases[] = {
      {R"({"success":true,"token":"abc123"})", "abc123"},
      {R"({"token":"abc"})", "abc"},
      // A second marker ends the first token; the two characters before it go.
      {R"({"token":"first","token":"second"})", "first"},
      {R"({"token":"a\"b"})", "a\\\"b"},
      {R"({"success":true})", std::nullopt},
      {R"({"token":""})", std::nullopt},
      {R"({"token":")", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractToken(c.answer), c.token) << c.answer;
  }
}

TEST(PaymentAnswer, SendableTokensArePrintableWithoutBlanks) {
  EXPECT_TRUE(IsSendableToken("abcDEF012-_.~"));
  // The explicit length 3 keeps the NUL byte inside the string; built from the literal alone it
  // would be just "a".
  for (const std::string& token : std::vector<std::string>{"", "a b", "a\r\nX-Evil: 1",
                                                           std::string("a\0b", 3), "caf\xc3\xa9"}) {
    EXPECT_FALSE(IsSendableToken(token)) << token;
  }
  EXPECT_TRUE(TokenHasEscape("ab\\u0041"));
  EXPECT_FALSE(TokenHasEscape("ab"));
}

TEST(PaymentAnswer, SuccessNeedsTransport2xxAndABody) {
  const struct {
    bool transportOk;
    unsigned status;
    const char* body;
    bool succeeded;
  } cases[] = {
      {true, 200, "{}", true},    {true, 201, "x", true},   {true, 200, "", false},
      {true, 500, "true", false}, {true, 402, "{}", false}, {true, 302, "x", false},
      {false, 0, "", false},
  };
  for (const auto& c : cases) {
    // The fields are filled by position, so reordering PaymentAnswer's members would change what
    // these cases test.
    PaymentAnswer answer{c.transportOk, c.status, c.body, ""};
    EXPECT_EQ(answer.Succeeded(), c.succeeded) << c.status << " " << c.body;
  }
}

TEST(PaymentAnswer, RecognisesTheTextsTheGameReliesOn) {
  EXPECT_TRUE(IsInsufficientBalanceAnswer(R"({"message":"Insufficient balance"})"));
  EXPECT_FALSE(IsInsufficientBalanceAnswer(R"({"message":"insufficient Balance"})"));
  EXPECT_TRUE(IsWithdrawConfirmed(R"({"success":true})"));
  EXPECT_FALSE(IsWithdrawConfirmed(R"({"success":false})"));
}

// The value lists are written by hand; a new enumerator is covered only once it is added here.
TEST(PaymentResults, NamesRoundTripAndMessagesAreExact) {
  for (auto value : {PurchaseResult::Purchased, PurchaseResult::SignInFailed,
                     PurchaseResult::InsufficientBalance, PurchaseResult::PayFailed,
                     PurchaseResult::TokenRetriesExhausted}) {
    EXPECT_EQ(PurchaseResultFromName(ToName(value)), value);
  }
  for (auto value : {PayoutResult::Paid, PayoutResult::RequestFailed, PayoutResult::NotConfirmed}) {
    EXPECT_EQ(PayoutResultFromName(ToName(value)), value);
  }
  // Names are case-sensitive, so the lower-case form is not recognised.
  EXPECT_FALSE(PurchaseResultFromName("purchased"));
  EXPECT_EQ(PurchaseMessage(PurchaseResult::Purchased), "Successfully Purchased");
  EXPECT_EQ(PurchaseMessage(PurchaseResult::SignInFailed), "Username or  Password is not correct");
  EXPECT_EQ(PurchaseMessage(PurchaseResult::InsufficientBalance), "You have Insufficient Balance");
  EXPECT_EQ(PurchaseMessage(PurchaseResult::PayFailed),
            "Could not make a transaction Try again Later!");
  EXPECT_EQ(PayoutMessage(PayoutResult::Paid), "Transaction Successful");
  EXPECT_EQ(PayoutMessage(PayoutResult::RequestFailed), "Username or  Password is not correct");
  EXPECT_EQ(PayoutMessage(PayoutResult::NotConfirmed),
            "Could not make a transaction Try again Later!");
}

}  // namespace
}  // namespace quarzel::payment
