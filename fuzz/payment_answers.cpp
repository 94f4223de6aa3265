// The payment platform's answers as the game reads them: one answer a line, "STATUS BODY"
// (a line without a status is a failed transport), fed in order to the purchase flow the
// payment client runs and to the payout's reading of a withdraw answer.
#include <cstdint>
#include <string>
#include <string_view>

#include "backend/payment/payment_answer.h"
#include "backend/payment/payment_results.h"
#include "backend/payment/purchase_flow.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace quarzel::payment;
using quarzel::fuzz::Require;

constexpr std::string_view kMarker = "\"token\":\"";

// Takes at most three leading digits as the status and drops one space after them, so "200 ok"
// gives status 200 with body "ok", and "2004" gives status 200 with body "4". A line that starts
// with anything else, an empty one included, returns before transportOk is set.
PaymentAnswer AnswerFrom(std::string_view line) {
  PaymentAnswer answer;
  std::size_t digits = 0;
  unsigned status = 0;
  while (digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9') {
    status = status * 10 + static_cast<unsigned>(line[digits] - '0');
    ++digits;
  }
  if (digits == 0) {
    answer.transportError = "connection refused";
    return answer;
  }
  answer.transportOk = true;
  answer.status = status;
  if (digits < line.size() && line[digits] == ' ')
    ++digits;
  answer.body = std::string(line.substr(digits));
  return answer;
}

// The token the flow may take from this answer, checked against its own description.
void CheckToken(std::string_view body) {
  const auto token = ExtractToken(body);
  const auto first = body.find(kMarker);
  if (first == std::string_view::npos) {
    Require(!token.has_value(), "no marker, no token");
    return;
  }
  // A marker alone need not yield a token, so only a token that was found is checked further.
  if (!token)
    return;
  const std::string_view rest = body.substr(first + kMarker.size());
  Require(rest.substr(0, token->size()) == *token, "the token starts after the first marker");
  Require(token->find(kMarker) == std::string::npos, "the token stops at the next marker");
  // With the body {"token":"abc"} the rest after the marker is abc"}, five characters, so a token
  // of three just fits.
  Require(token->size() + 2 <= rest.size(), "the token leaves its last two characters");
}

void CheckResultNames(PurchaseResult result) {
  Require(PurchaseResultFromName(ToName(result)) == result, "a purchase result's name reads back");
  Require(!PurchaseMessage(result).empty(), "every purchase result tells the player something");
}

}  // namespace

// Each line goes through the token and payout checks, then answers whatever step the flow is
// waiting on, so what a line means depends on those before it: after a sign-in answer with a
// usable token, the next line is the pay answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  PurchaseFlow flow;
  PurchaseFlow::Step step = flow.Start();
  std::size_t begin = 0;
  // Equality admits one last empty line, so an empty input, or one ending in a newline, still
  // feeds in a failed transport.
  while (begin <= input.size()) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string_view::npos)
      end = input.size();
    const PaymentAnswer answer = AnswerFrom(input.substr(begin, end - begin));
    begin = end + 1;
    CheckToken(answer.body);

    const PayoutResult payout = PayoutResultOf(answer);
    Require(PayoutResultFromName(ToName(payout)) == payout, "a payout result's name reads back");
    Require((payout == PayoutResult::Paid) ==
                (answer.Succeeded() && answer.body.find("true") != std::string::npos),
            "a payout is paid exactly when a successful answer says true");

    // A finished purchase starts over only when another answer has come, so one input can run
    // through several purchases.
    if (step.kind == PurchaseFlow::StepKind::Finish)
      step = flow.Start();
    if (step.kind == PurchaseFlow::StepKind::SignIn) {
      // Taken before the answer goes in, since a repeated sign-in must raise the count by exactly
      // one.
      const int restartsBefore = flow.Restarts();
      step = flow.OnSignInAnswer(answer);
      const auto token = ExtractToken(answer.body);
      Require(flow.Restarts() <= PurchaseFlow::kMaxTokenRestarts, "restarts stay bounded");
      switch (step.kind) {
        case PurchaseFlow::StepKind::Pay:
          Require(answer.Succeeded() && token && *token == step.token,
                  "the pay request carries the token of a successful sign-in");
          Require(IsSendableToken(step.token) && !TokenHasEscape(step.token),
                  "only a sendable token without escapes is paid with");
          break;
        case PurchaseFlow::StepKind::SignIn:
          Require(token && TokenHasEscape(*token) && flow.Restarts() == restartsBefore + 1,
                  "only an escaped token signs in again, counted");
          break;
        case PurchaseFlow::StepKind::Finish:
          CheckResultNames(step.result);
          Require((step.result == PurchaseResult::SignInFailed) == !answer.Succeeded(),
                  "a failed sign-in is told as such");
          // Checked one way only: a flow at the bound may also finish for another reason.
          if (step.result == PurchaseResult::TokenRetriesExhausted)
            Require(flow.Restarts() == PurchaseFlow::kMaxTokenRestarts,
                    "retries run out only at the bound");
          Require(step.result != PurchaseResult::Purchased, "nothing is bought before paying");
          break;
      }
    } else {
      // Finish was replaced above and SignIn has its own branch, so the step waiting here is Pay.
      step = flow.OnPayAnswer(answer);
      Require(step.kind == PurchaseFlow::StepKind::Finish, "a pay answer ends the purchase");
      CheckResultNames(step.result);
      Require((step.result == PurchaseResult::Purchased) == answer.Succeeded(),
              "bought exactly when the pay request succeeded");
      // The words prove nothing the other way, as a successful answer that contains them still
      // counts as bought.
      if (step.result == PurchaseResult::InsufficientBalance)
        Require(answer.body.find("Insufficient balance") != std::string::npos,
                "a low balance is told only when the platform says so");
    }
    if (end == input.size())
      break;
  }
  return 0;
}
