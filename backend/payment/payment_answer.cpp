/*
 * Reads the payment API's answers by looking for fixed substrings, not by parsing JSON, so each
 * check depends on the exact spelling and spacing of the body.
 */
#include "backend/payment/payment_answer.h"

namespace quarzel::payment {
namespace {

constexpr std::string_view kTokenMarker = "\"token\":\"";

}  // namespace

std::optional<std::string> ExtractToken(std::string_view answer) {
  const auto first = answer.find(kTokenMarker);
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = answer.substr(first + kTokenMarker.size());
  if (const auto next = rest.find(kTokenMarker); next != std::string_view::npos) {
    rest = rest.substr(0, next);
  }
  // Also keeps remove_suffix below within bounds, since cutting more characters than the view
  // holds is undefined.
  if (rest.size() <= 2) {
    return std::nullopt;
  }
  // For {"token":"abc"} the text after the marker is abc"} and cutting two characters leaves abc.
  rest.remove_suffix(2);
  return std::string(rest);
}

bool IsSendableToken(std::string_view token) {
  if (token.empty()) {
    return false;
  }
  for (char c : token) {
    if (c <= ' ' || c > '~') {
      return false;
    }
  }
  return true;
}

bool TokenHasEscape(std::string_view token) {
  return token.find('\\') != std::string_view::npos;
}

bool IsInsufficientBalanceAnswer(std::string_view answer) {
  return answer.find("Insufficient balance") != std::string_view::npos;
}

bool IsWithdrawConfirmed(std::string_view answer) {
  return answer.find("true") != std::string_view::npos;
}

}  // namespace quarzel::payment
