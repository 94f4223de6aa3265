#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/payment/payment_settings.h"

namespace quarzel::payment {

// One request to the payment API: always a POST with an empty body.
struct PaymentRequest {
  std::string target;  // path and query
  // In the order they are sent.
  std::vector<std::pair<std::string, std::string>> headers;
  // The target with every password value replaced, for log lines.
  std::string loggedTarget;
};

inline constexpr const char* kSignInPath = "/api/authentication";
inline constexpr const char* kPayPath = "/api/payment_request";
inline constexpr const char* kWithdrawPath = "/api/withdraw";
inline constexpr const char* kOrderId = "44444";

// Every byte outside RFC 3986's unreserved set (ALPHA DIGIT - . _ ~) as %XX, upper-case hex.
std::string PercentEncode(std::string_view text);

// Coins as dollars (100 coins to the dollar) in the shortest decimal text: 250 → "2.5",
// 100 → "1", 1 → "0.01". Always '.' as the decimal mark: the API reads it that way.
std::string CoinsToDollarsText(long long coins);

PaymentRequest BuildSignInRequest(std::string_view email, std::string_view password,
                                  const PaymentCredentials& credentials);
PaymentRequest BuildPayRequest(int dollars, std::string_view token,
                               const PaymentCredentials& credentials);
PaymentRequest BuildWithdrawRequest(std::string_view email, std::string_view password, int coins,
                                    const PaymentCredentials& credentials);

}  // namespace quarzel::payment
