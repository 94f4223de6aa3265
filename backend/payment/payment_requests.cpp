/*
 * Builds the sign-in, pay and withdraw requests as plain data and leaves the sending to the
 * caller. User text enters the query through PercentEncode, while the API credentials go into
 * headers. Where a password is involved, the real and the logged target are put together from the
 * same pieces, so they differ only in the password.
 */
#include "backend/payment/payment_requests.h"

namespace quarzel::payment {
namespace {

constexpr const char* kRedacted = "***";

// Plain ASCII ranges keep the locale out of it, which isalnum would not.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AddCredentialHeaders(PaymentRequest& request, const PaymentCredentials& credentials) {
  request.headers.emplace_back("X-Authorization", credentials.apiKey);
  request.headers.emplace_back("X-Authorization-Secret", credentials.apiSecret);
}

}  // namespace

// The percent sign is encoded too, so text must pass through once only: a%b becomes a%25b, and a
// second pass would give a%2525b.
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high four bits come first: a space, 0x20, gives %20. The unsigned cast above matters
      // here, since a negative char would index outside kHex.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string CoinsToDollarsText(long long coins) {
  const bool negative = coins < 0;
  // Work on the unsigned magnitude so the most negative value does not overflow.
  const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(coins)
                                                : static_cast<unsigned long long>(coins);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 100);
  const unsigned long long cents = magnitude % 100;
  if (cents != 0) {
    out.push_back('.');
    // The tens digit is written even when it is zero: 205 gives 2.05 and -5 gives -0.05, while 250
    // drops its last zero.
    out.push_back(static_cast<char>('0' + cents / 10));
    if (cents % 10 != 0) {
      out.push_back(static_cast<char>('0' + cents % 10));
    }
  }
  return out;
}

PaymentRequest BuildSignInRequest(std::string_view email, std::string_view password,
                                  const PaymentCredentials& credentials) {
  PaymentRequest request;
  const std::string head =
      std::string(kSignInPath) + "?email=" + PercentEncode(email) + "&password=";
  request.target = head + PercentEncode(password);
  request.loggedTarget = head + kRedacted;
  AddCredentialHeaders(request, credentials);
  return request;
}

PaymentRequest BuildPayRequest(int dollars, std::string_view token,
                               const PaymentCredentials& credentials) {
  PaymentRequest request;
  request.target =
      std::string(kPayPath) + "?amount=" + std::to_string(dollars) + "&order_id=" + kOrderId;
  // The token travels in a header, so this target holds nothing to redact.
  request.loggedTarget = request.target;
  request.headers.emplace_back("X-Token", std::string(token));
  AddCredentialHeaders(request, credentials);
  return request;
}

PaymentRequest BuildWithdrawRequest(std::string_view email, std::string_view password, int coins,
                                    const PaymentCredentials& credentials) {
  PaymentRequest request;
  const std::string head = std::string(kWithdrawPath) + "?email=" + PercentEncode(email);
  // The amount is in dollars here as well, so 250 coins are sent as amount=2.5.
  const std::string tail = "&amount=" + CoinsToDollarsText(coins);
  request.target = head + "&password=" + PercentEncode(password) + tail;
  request.loggedTarget = head + "&password=" + kRedacted + tail;
  AddCredentialHeaders(request, credentials);
  return request;
}

}  // namespace quarzel::payment
