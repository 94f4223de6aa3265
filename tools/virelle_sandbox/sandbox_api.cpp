/*
 * Answers three POST calls: signing in for a token, paying with it, and withdrawing to an account.
 * Handle runs the checks they share, then passes the parsed query to the method for the path.
 * Signing in and withdrawing go through one throttled password check; paying relies on a session
 * instead. One mutex covers the throttle, the sessions and the store, and IssueToken and
 * TokenOwner expect their caller to hold it. Balances change inside store updates, which report
 * failure as text.
 */
#include "tools/virelle_sandbox/sandbox_api.h"

#include <sodium.h>

#include <cctype>
#include <nlohmann/json.hpp>

#include "tools/virelle_sandbox/money.h"

namespace virelle {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxOrderIdBytes = 64;

ApiAnswer Answer(unsigned status, const Json& body) {
  // Bytes that are not UTF-8 become U+FFFD rather than an exception.
  return {status, body.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

ApiAnswer Failure(unsigned status, std::string_view message) {
  return Answer(status, Json{{"success", false}, {"message", message}});
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Gives nothing when a '%' is not followed by two hex digits. "%2B" becomes 2 * 16 + 11 = 43, a
// '+', while a literal '+' stays as it is and does not turn into a space.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// The sizes must match first, because the compare reads the same number of bytes from both sides.
// The time sodium_memcmp takes does not depend on where the contents differ.
bool SameSecret(std::string_view given, std::string_view expected) {
  return given.size() == expected.size() &&
         sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

bool IsOrderIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a terminating null, so 32 bytes need room for 65 characters;
  // dropping the null leaves 64.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

// Sessions are keyed by this hash, so the map's keys are not usable tokens. A token that comes
// back is hashed again to find its session.
std::string TokenKey(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return Hex(digest, sizeof digest);
}

// Looks a header up by name, ignoring case; `count` says how often it came.
std::optional<std::string> Header(const ApiRequest& request, std::string_view name, int& count) {
  std::optional<std::string> found;
  count = 0;
  // The loop goes on after a match, so callers can refuse a header that was sent twice; the value
  // kept is the first one.
  for (const auto& [key, value] : request.headers) {
    if (key.size() != name.size()) {
      continue;
    }
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) {
      // tolower is undefined for negative values, which bytes above 127 become where char is
      // signed.
      same = std::tolower(static_cast<unsigned char>(key[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) {
      ++count;
      if (!found) {
        found = value;
      }
    }
  }
  return found;
}

// Null means the name is absent; a name sent without a value gives a pointer to an empty string.
// The pointer is into the map and must not outlive it.
const std::string* Member(const std::map<std::string, std::string>& query, const char* name) {
  const auto it = query.find(name);
  return it == query.end() ? nullptr : &it->second;
}

}  // namespace

std::string ValidateSandboxCredential(std::string_view name, std::string_view value) {
  if (value.size() != 64) {
    return std::string(name) + " must be 64 letters and digits";
  }
  for (char c : value) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return std::string(name) + " must hold only letters and digits";
    }
  }
  return "";
}

// Splits before decoding, so an encoded %26 or %3D stays inside its name or value. "a=1&&b" gives
// a as "1" and b as an empty string. A repeated or empty name or a bad escape fails the whole
// query, so no handler has to choose between two values.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The npos case is needed: npos + 1 wraps to 0, and the last pair would be read again forever.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) {
      continue;
    }
    const auto eq = pair.find('=');
    auto name = PercentDecode(pair.substr(0, eq));
    auto value =
        PercentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (!name || !value || name->empty() || out.count(*name) != 0) {
      return std::nullopt;
    }
    out.emplace(std::move(*name), std::move(*value));
  }
  return out;
}

SandboxApi::SandboxApi(SandboxStore& store, SandboxCredentials credentials, Clock clock)
    : store(store), credentials(std::move(credentials)), clock(std::move(clock)) {
  // The parameter hides the member of the same name and has already been moved from, hence this->.
  // The default is a steady clock, so changing the system time does not move token expiry.
  if (!this->clock) {
    this->clock = [] { return std::chrono::steady_clock::now(); };
  }
}

ApiAnswer SandboxApi::Handle(const ApiRequest& request) {
  if (request.target.size() > kMaxTargetBytes) {
    return Failure(414, "The request target is too long");
  }
  const auto question = request.target.find('?');
  const std::string path = request.target.substr(0, question);
  if (path != "/api/authentication" && path != "/api/payment_request" && path != "/api/withdraw") {
    return Failure(404, "Unknown request");
  }
  if (request.method != "POST") {
    return Failure(405, "Use POST");
  }
  int keyCount = 0;
  int secretCount = 0;
  const auto key = Header(request, "X-Authorization", keyCount);
  const auto secret = Header(request, "X-Authorization-Secret", secretCount);
  // Both are compared whatever the first gives, so timing does not tell which one was wrong.
  const bool keyOk = keyCount == 1 && SameSecret(*key, credentials.apiKey);
  const bool secretOk = secretCount == 1 && SameSecret(*secret, credentials.apiSecret);
  if (!keyOk || !secretOk) {
    return Failure(401, "Invalid API credentials");
  }
  if (request.bodyBytes != 0) {
    return Failure(400, "The request body must be empty");
  }
  const auto query = ParseQuery(question == std::string::npos
                                    ? std::string_view{}
                                    : std::string_view(request.target).substr(question + 1));
  if (!query) {
    return Failure(400, "The query is malformed");
  }
  if (path == "/api/authentication") {
    return SignIn(*query, request.remoteAddress);
  }
  if (path == "/api/payment_request") {
    int tokenCount = 0;
    const auto token = Header(request, "X-Token", tokenCount);
    if (tokenCount != 1) {
      return Failure(401, "Sign in first: send one X-Token header");
    }
    return Pay(*query, *token);
  }
  return Withdraw(*query, request.remoteAddress);
}

// Returns the refusal to send, or nothing when the password is right. It takes the mutex itself,
// so both callers lock only after it returns. Verification runs between the two locked sections,
// so a slow hash does not hold up other requests.
std::optional<ApiAnswer> SandboxApi::CheckPassword(const std::string& email,
                                                   const std::string& password,
                                                   const std::string& address) {
  std::string hash;
  {
    std::lock_guard lock(mutex);
    if (const int wait = throttle.Admit(email, address, clock()); wait > 0) {
      return Failure(429, "Too many sign-in attempts; try again in " + std::to_string(wait) + " s");
    }
    // The hash is copied out while the lock is held, because the account pointer may not stay
    // valid once another request can update the store.
    if (const SandboxAccount* account = store.Data().Find(email)) {
      hash = account->passwordHash;
    }
  }
  if (hash.empty() || !VerifyPassword(hash, password)) {
    return Failure(401, "Invalid email or password");
  }
  std::lock_guard lock(mutex);
  throttle.Succeeded(email);
  return std::nullopt;
}

ApiAnswer SandboxApi::SignIn(const Query& query, const std::string& address) {
  const auto* email = Member(query, "email");
  const auto* password = Member(query, "password");
  if (email == nullptr || password == nullptr) {
    return Failure(400, "email and password are required");
  }
  if (!ValidateEmail(*email).empty() || !ValidatePassword(*password).empty()) {
    return Failure(400, "The email or password is malformed");
  }
  // Throttling, account lookup and the token's owner all use this one form of the email.
  const std::string normalised = NormaliseEmail(*email);
  if (auto refusal = CheckPassword(normalised, *password, address)) {
    return *refusal;
  }
  std::lock_guard lock(mutex);
  // The game reads the token as the answer's last member.
  return Answer(
      200, Json{{"success", true}, {"message", "Signed in"}, {"token", IssueToken(normalised)}});
}

ApiAnswer SandboxApi::Pay(const Query& query, const std::string& token) {
  const auto* amountText = Member(query, "amount");
  const auto* orderId = Member(query, "order_id");
  if (amountText == nullptr || orderId == nullptr) {
    return Failure(400, "amount and order_id are required");
  }
  const auto amount = ParseDollars(*amountText);
  // ParseDollars accepts "0", so a zero amount has to be turned away here.
  if (!amount || *amount <= 0) {
    return Failure(400,
                   "The amount must be a positive number of dollars with at most two decimals");
  }
  if (orderId->empty() || orderId->size() > kMaxOrderIdBytes) {
    return Failure(400, "The order_id must be 1 to 64 letters, digits, '-' or '_'");
  }
  for (char c : *orderId) {
    if (!IsOrderIdChar(c)) {
      return Failure(400, "The order_id must be 1 to 64 letters, digits, '-' or '_'");
    }
  }
  // Held from the token check until the order is recorded. Otherwise two copies of one payment
  // arriving together could both miss the earlier order and charge twice.
  std::lock_guard lock(mutex);
  // TokenOwner erases an expired session, so a returned owner means the entry exists. The
  // unchecked sessions.find below depends on that and on the mutex still being held.
  const auto owner = TokenOwner(token);
  if (!owner) {
    return Failure(401, "Invalid or expired token");
  }
  const auto paidAnswer = [&](std::int64_t balanceAfter) {
    return Answer(200, Json{{"success", true},
                            {"order_id", *orderId},
                            {"amount", FormatDollars(*amount)},
                            {"balance", FormatDollars(balanceAfter)}});
  };
  // The order id is the same for every purchase of the game, and each purchase signs in
  // afresh, so an order is one order_id under one sign-in: a repeat (a retry after a lost
  // answer, say) is answered as the first time and charges nothing.
  Session& session = sessions.find(TokenKey(token))->second;
  if (const auto paid = session.paidOrders.find(*orderId); paid != session.paidOrders.end()) {
    // A repeat must name the same amount. Its answer carries the balance stored with the order,
    // not the current one: after paying 2.50 from 10.00 a retry still says 7.5, even if a later
    // order has lowered the balance.
    if (paid->second.amountCents != *amount) {
      return Failure(409, "The order_id was already used for another payment");
    }
    return paidAnswer(paid->second.balanceCents);
  }
  // Tested after the lookup above, so a repeat of a recorded order is still answered once the
  // limit is reached.
  if (session.paidOrders.size() >= kMaxOrdersPerSignIn) {
    return Failure(429, "Too many payments for one sign-in; sign in again");
  }
  // The update callback can return only a bool, so these flags carry out the reason it stopped,
  // and each gets its own answer below.
  bool insufficient = false;
  bool missing = false;
  std::int64_t balance = 0;
  const std::string problem = store.Update([&](SandboxData& data) {
    SandboxAccount* account = data.Find(*owner);
    if (account == nullptr) {
      missing = true;
      return false;
    }
    if (account->balanceCents < *amount) {
      insufficient = true;
      return false;
    }
    // Debit, merchant credit and transaction record belong to one update. Paying 250 from 1000
    // cents leaves 750 and adds 250 to the merchant's funds.
    account->balanceCents -= *amount;
    data.merchantFundsCents += *amount;
    balance = account->balanceCents;
    data.transactions.push_back({"pay", *owner, *amount, *orderId, UtcNow()});
    return true;
  });
  if (!problem.empty()) {
    return Failure(500, "Could not store the account data");
  }
  if (missing) {
    return Failure(401, "Invalid or expired token");
  }
  if (insufficient) {
    return Failure(402, "Insufficient balance");
  }
  // Recorded only after the update went through, so a payment refused for lack of balance can be
  // sent again under the same order_id.
  session.paidOrders[*orderId] = {*amount, balance};
  return paidAnswer(balance);
}

ApiAnswer SandboxApi::Withdraw(const Query& query, const std::string& address) {
  const auto* email = Member(query, "email");
  const auto* password = Member(query, "password");
  const auto* amountText = Member(query, "amount");
  if (email == nullptr || password == nullptr || amountText == nullptr) {
    return Failure(400, "email, password and amount are required");
  }
  if (!ValidateEmail(*email).empty() || !ValidatePassword(*password).empty()) {
    return Failure(400, "The email or password is malformed");
  }
  const auto amount = ParseDollars(*amountText);
  if (!amount || *amount <= 0) {
    return Failure(400,
                   "The amount must be a positive number of dollars with at most two decimals");
  }
  const std::string normalised = NormaliseEmail(*email);
  if (auto refusal = CheckPassword(normalised, *password, address)) {
    return *refusal;
  }
  std::lock_guard lock(mutex);
  bool declined = false;
  std::int64_t balance = 0;
  const std::string problem = store.Update([&](SandboxData& data) {
    SandboxAccount* target = data.Find(normalised);
    // The second test caps an account at kMaxCents * 1000, or 10^14 cents. Subtracting the amount
    // from the cap checks the balance as it would be after the credit.
    if (data.merchantFundsCents < *amount || target->balanceCents > kMaxCents * 1000 - *amount) {
      declined = true;
      return false;
    }
    data.merchantFundsCents -= *amount;
    target->balanceCents += *amount;
    balance = target->balanceCents;
    data.transactions.push_back({"withdraw", normalised, *amount, "", UtcNow()});
    return true;
  });
  if (!problem.empty()) {
    return Failure(500, "Could not store the account data");
  }
  if (declined) {
    // A well-formed request the platform turns down: answered, but not confirmed.
    return Failure(200, "Payout declined: the merchant's funds are too low");
  }
  return Answer(200, Json{{"success", true},
                          {"amount", FormatDollars(*amount)},
                          {"balance", FormatDollars(balance)}});
}

// Expired sessions are cleared out first, so a live one is dropped only when the limit is still
// reached without them.
std::string SandboxApi::IssueToken(const std::string& email) {
  const auto now = clock();
  for (auto it = sessions.begin(); it != sessions.end();) {
    // erase returns the next iterator; advancing the erased one would be undefined.
    it = it->second.expires <= now ? sessions.erase(it) : std::next(it);
  }
  // Makes room for one more entry. All tokens get the same lifetime, so the session that expires
  // first is the one issued longest ago.
  while (sessions.size() >= kMaxLiveTokens) {
    auto oldest = sessions.begin();
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
      if (it->second.expires < oldest->second.expires) {
        oldest = it;
      }
    }
    sessions.erase(oldest);
  }
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  std::string token = Hex(bytes, sizeof bytes);
  sessions[TokenKey(token)] = {email, now + kTokenLifetime, {}};
  return token;
}

// A token stops working at the exact moment of its expiry, the same limit IssueToken uses for its
// clean-up. The email is returned as a copy, so the caller does not depend on the session entry
// for it.
std::optional<std::string> SandboxApi::TokenOwner(const std::string& token) {
  const auto it = sessions.find(TokenKey(token));
  if (it == sessions.end()) {
    return std::nullopt;
  }
  if (it->second.expires <= clock()) {
    sessions.erase(it);
    return std::nullopt;
  }
  return it->second.email;
}

}  // namespace virelle
