#pragma once

#include <string>
#include <string_view>

namespace quarzel {

// What the payout panel shows for the coins typed so far.
struct PayoutCheck {
  std::string message;
  bool enabled = false;  // the confirm button
  int coins = 0;         // the validated amount when enabled
};

// "Enter a valid Number" for empty, non-whole or non-positive input, "You do not have enough
// Coins" above the balance, else "You will get $" and the dollars as the shortest decimal.
PayoutCheck CheckPayoutInput(std::string_view input, int balance);

}  // namespace quarzel
