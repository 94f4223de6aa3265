#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarzel::payment {

// What came back for one request. The body is kept for answer parsing only and is never
// logged: a sign-in answer carries a session token.
struct PaymentAnswer {
  bool transportOk = false;  // connected, sent, and read a whole answer
  unsigned status = 0;       // HTTP status when transportOk
  std::string body;
  // A short reason for a failed transport ("connection refused", "timed out").
  std::string transportError;

  // A request succeeds when the transport succeeded with a 2xx status and the answer has a body.
  bool Succeeded() const { return transportOk && status >= 200 && status < 300 && !body.empty(); }
};

// The text after the first `"token":"` up to the next such marker if there is one, without its
// last two characters (the token's closing quote and the object's closing brace). Nothing when
// the marker is missing or nothing is left.
std::optional<std::string> ExtractToken(std::string_view answer);

// A token we can send back: printable ASCII without blanks. A backslash is printable but means
// the platform escaped a character, which is handled by starting the purchase over.
bool IsSendableToken(std::string_view token);
bool TokenHasEscape(std::string_view token);

bool IsInsufficientBalanceAnswer(std::string_view answer);
bool IsWithdrawConfirmed(std::string_view answer);

}  // namespace quarzel::payment
