#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/virelle_sandbox/sandbox_store.h"
#include "tools/virelle_sandbox/sign_in_throttle.h"

namespace virelle {

struct SandboxCredentials {
  std::string apiKey;
  std::string apiSecret;
};

// Empty when `value` is 64 letters and digits, else the reason (never the value itself).
std::string ValidateSandboxCredential(std::string_view name, std::string_view value);

struct ApiRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::size_t bodyBytes = 0;
  std::string remoteAddress;
};

struct ApiAnswer {
  unsigned status = 200;
  std::string body;  // JSON
};

// The platform's three requests over the store. Every answer is a JSON object with "success";
// the failure texts are fixed and never echo the request, so a failed withdraw cannot contain
// "true". Password checks are throttled like the platform's (429 over the limit), and a
// payment's order_id is charged once per sign-in. Safe to call from several threads: the state is
// behind one lock, which is let go while a password hash is checked so that one slow
// check holds up nobody else.
class SandboxApi {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::minutes kTokenLifetime{15};
  static constexpr std::size_t kMaxLiveTokens = 10000;
  static constexpr std::size_t kMaxTargetBytes = 2048;
  static constexpr std::size_t kMaxOrdersPerSignIn = 100;

  SandboxApi(SandboxStore& store, SandboxCredentials credentials, Clock clock = {});

  ApiAnswer Handle(const ApiRequest& request);

 private:
  using Query = std::map<std::string, std::string>;

  ApiAnswer SignIn(const Query& query, const std::string& address);
  ApiAnswer Pay(const Query& query, const std::string& token);
  ApiAnswer Withdraw(const Query& query, const std::string& address);
  // The refusal when the e-mail and password do not open an account (or the throttle
  // says wait); nothing when they do.
  std::optional<ApiAnswer> CheckPassword(const std::string& email, const std::string& password,
                                         const std::string& address);

  std::string IssueToken(const std::string& email);
  std::optional<std::string> TokenOwner(const std::string& token);

  struct PaidOrder {
    std::int64_t amountCents = 0;
    std::int64_t balanceCents = 0;  // the payer's balance right after it
  };
  struct Session {
    std::string email;
    std::chrono::steady_clock::time_point expires;
    std::map<std::string, PaidOrder> paidOrders;  // by order_id
  };

  std::mutex mutex;
  SandboxStore& store;
  SandboxCredentials credentials;
  Clock clock;
  SignInThrottle throttle;
  // Keyed by a hash of the token, so the map never holds a usable token.
  std::map<std::string, Session> sessions;
};

// Splits and percent-decodes a query; nothing for a malformed escape or a repeated name.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view query);

}  // namespace virelle
