#pragma once

#include <string>

#include "backend/payment/payment_answer.h"
#include "backend/payment/payment_results.h"

namespace quarzel::payment {

// The purchase as a sequence of requests: sign in, then pay with the token. A token with an
// escaped character starts the purchase over with a new sign-in, at most `maxTokenRestarts`
// times, so a platform that keeps escaping cannot keep the player waiting for ever.
class PurchaseFlow {
 public:
  static constexpr int kMaxTokenRestarts = 3;

  enum class StepKind { SignIn, Pay, Finish };
  struct Step {
    StepKind kind = StepKind::SignIn;
    std::string token;                                  // for Pay
    PurchaseResult result = PurchaseResult::PayFailed;  // for Finish
  };

  explicit PurchaseFlow(int maxTokenRestarts = kMaxTokenRestarts);

  Step Start();
  Step OnSignInAnswer(const PaymentAnswer& answer);
  Step OnPayAnswer(const PaymentAnswer& answer);

  int Restarts() const { return restarts; }

 private:
  int maxTokenRestarts;
  int restarts = 0;
};

// The payout's outcome from the withdraw answer: Paid only when the platform confirms it.
PayoutResult PayoutResultOf(const PaymentAnswer& answer);

}  // namespace quarzel::payment
