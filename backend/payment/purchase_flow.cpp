#include "backend/payment/purchase_flow.h"

namespace quarzel::payment {
namespace {

PurchaseFlow::Step Finish(PurchaseResult result) {
  return {PurchaseFlow::StepKind::Finish, "", result};
}

}  // namespace

PurchaseFlow::PurchaseFlow(int maxTokenRestarts) : maxTokenRestarts(maxTokenRestarts) {}

PurchaseFlow::Step PurchaseFlow::Start() {
  restarts = 0;
  return {StepKind::SignIn, "", PurchaseResult::PayFailed};
}

PurchaseFlow::Step PurchaseFlow::OnSignInAnswer(const PaymentAnswer& answer) {
  if (!answer.Succeeded()) {
    return Finish(PurchaseResult::SignInFailed);
  }
  auto token = ExtractToken(answer.body);
  // The platform accepted the sign-in but sent no usable token: the account details were
  // fine, so the player is told to try later rather than that the password is wrong.
  if (!token) {
    return Finish(PurchaseResult::PayFailed);
  }
  if (TokenHasEscape(*token)) {
    if (restarts >= maxTokenRestarts) {
      return Finish(PurchaseResult::TokenRetriesExhausted);
    }
    ++restarts;
    return {StepKind::SignIn, "", PurchaseResult::PayFailed};
  }
  if (!IsSendableToken(*token)) {
    return Finish(PurchaseResult::PayFailed);
  }
  return {StepKind::Pay, std::move(*token), PurchaseResult::PayFailed};
}

PurchaseFlow::Step PurchaseFlow::OnPayAnswer(const PaymentAnswer& answer) {
  if (answer.Succeeded()) {
    return Finish(PurchaseResult::Purchased);
  }
  if (IsInsufficientBalanceAnswer(answer.body)) {
    return Finish(PurchaseResult::InsufficientBalance);
  }
  return Finish(PurchaseResult::PayFailed);
}

PayoutResult PayoutResultOf(const PaymentAnswer& answer) {
  if (!answer.Succeeded()) {
    return PayoutResult::RequestFailed;
  }
  return IsWithdrawConfirmed(answer.body) ? PayoutResult::Paid : PayoutResult::NotConfirmed;
}

}  // namespace quarzel::payment
