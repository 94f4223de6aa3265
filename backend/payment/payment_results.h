#pragma once

#include <optional>
#include <string_view>

namespace quarzel::payment {

enum class PurchaseResult {
  Purchased,
  SignInFailed,
  InsufficientBalance,
  PayFailed,
  // The platform kept answering sign-in with an escaped token.
  TokenRetriesExhausted,
};

enum class PayoutResult {
  Paid,
  RequestFailed,
  // The platform answered but did not confirm the payout.
  NotConfirmed,
};

std::string_view ToName(PurchaseResult value);
std::optional<PurchaseResult> PurchaseResultFromName(std::string_view name);
std::string_view ToName(PayoutResult value);
std::optional<PayoutResult> PayoutResultFromName(std::string_view name);

// The purchase form's status line for each result.
std::string_view PurchaseMessage(PurchaseResult value);
// The payout panel's status line for each result.
std::string_view PayoutMessage(PayoutResult value);

}  // namespace quarzel::payment
