/*
 * Maps purchase and payout results to fixed names and back, and to English messages. One table per
 * enum serves both directions, so a name is spelled in one place only. The returned views point at
 * string literals and stay valid for the whole program. A value without an entry gives empty text,
 * and an unknown name gives nullopt.
 */
#include "backend/payment/payment_results.h"

#include <array>
#include <utility>

namespace quarzel::payment {
namespace {

// A new result needs a row here and a higher count; without the row ToName returns empty text for
// it.
constexpr std::array<std::pair<PurchaseResult, std::string_view>, 5> kPurchaseNames{{
    {PurchaseResult::Purchased, "Purchased"},
    {PurchaseResult::SignInFailed, "SignInFailed"},
    {PurchaseResult::InsufficientBalance, "InsufficientBalance"},
    {PurchaseResult::PayFailed, "PayFailed"},
    {PurchaseResult::TokenRetriesExhausted, "TokenRetriesExhausted"},
}};

constexpr std::array<std::pair<PayoutResult, std::string_view>, 3> kPayoutNames{{
    {PayoutResult::Paid, "Paid"},
    {PayoutResult::RequestFailed, "RequestFailed"},
    {PayoutResult::NotConfirmed, "NotConfirmed"},
}};

template <typename Enum, std::size_t N>
std::string_view NameOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
  for (const auto& [candidate, name] : table) {
    if (candidate == value) {
      return name;
    }
  }
  return "";
}

// The match is exact, including case: Paid is found, paid is not.
template <typename Enum, std::size_t N>
std::optional<Enum> ValueOf(const std::array<std::pair<Enum, std::string_view>, N>& table,
                            std::string_view name) {
  for (const auto& [value, candidate] : table) {
    if (candidate == name) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view ToName(PurchaseResult value) {
  return NameOf(kPurchaseNames, value);
}
std::optional<PurchaseResult> PurchaseResultFromName(std::string_view name) {
  return ValueOf(kPurchaseNames, name);
}
std::string_view ToName(PayoutResult value) {
  return NameOf(kPayoutNames, value);
}
std::optional<PayoutResult> PayoutResultFromName(std::string_view name) {
  return ValueOf(kPayoutNames, name);
}

std::string_view PurchaseMessage(PurchaseResult value) {
  // Without a default label, compilers can warn when a new result has no message. The return after
  // the switch covers values outside the enumerators.
  switch (value) {
    case PurchaseResult::Purchased:
      return "Successfully Purchased";
    case PurchaseResult::SignInFailed:
      return "Username or  Password is not correct";
    case PurchaseResult::InsufficientBalance:
      return "You have Insufficient Balance";
    case PurchaseResult::PayFailed:
      return "Could not make a transaction Try again Later!";
    case PurchaseResult::TokenRetriesExhausted:
      return "Could not sign in to Virelle right now. Try again Later!";
  }
  return "";
}

// RequestFailed and NotConfirmed share their texts with SignInFailed and PayFailed above, so a
// message does not identify a result; use ToName for that.
std::string_view PayoutMessage(PayoutResult value) {
  switch (value) {
    case PayoutResult::Paid:
      return "Transaction Successful";
    case PayoutResult::RequestFailed:
      return "Username or  Password is not correct";
    case PayoutResult::NotConfirmed:
      return "Could not make a transaction Try again Later!";
  }
  return "";
}

}  // namespace quarzel::payment
