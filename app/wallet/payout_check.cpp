/*
 * Turns typed text into the payout panel's message, button state and coin amount, checking the
 * number format first and the balance second.
 */
#include "app/wallet/payout_check.h"

#include <charconv>
#include <cstdint>

#include "backend/payment/payment_requests.h"

namespace quarzel {

PayoutCheck CheckPayoutInput(std::string_view input, int balance) {
  PayoutCheck out;
  // from_chars takes no '+' and no blanks: only a plain whole number counts.
  std::int64_t n = 0;
  const char* end = input.data() + input.size();
  const auto parsed = std::from_chars(input.data(), end, n);
  if (input.empty() || parsed.ec != std::errc() || parsed.ptr != end || n <= 0) {
    out.message = "Enter a valid Number";
    return out;
  }
  if (n > balance) {
    out.message = "You do not have enough Coins";
    return out;
  }
  // Fits in an int, as n is at least 1 and no larger than balance.
  out.coins = static_cast<int>(n);
  out.message = "You will get $" + payment::CoinsToDollarsText(n);
  out.enabled = true;
  return out;
}

}  // namespace quarzel
