/*
 * Turns an e-mail and password into a session token, and an Authorization header back into a
 * caller. Sign-up and sign-in both end in Grant, which returns the token and gives the store just
 * its SHA-256; ReadCredential hashes a presented token the same way, so Identify can look the
 * session up by that hash. Password hashing waits behind sliding-window throttles, by address for
 * sign-up and by e-mail and address for sign-in. Signing out removes the session first, then calls
 * the registered listeners under listenersMutex.
 */
#include "server/auth/auth_service.h"

#include <chrono>

#include "server/auth/secrets.h"
#include "server/core/api_error.h"

namespace quarzel::server {
namespace {

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void ValidateEmail(const std::string& email) {
  const std::size_t at = email.find('@');
  const bool shapeOk = at != std::string::npos && at > 0 && at + 1 < email.size() &&
                       email.find('@', at + 1) == std::string::npos &&
                       email.find('.', at + 2) != std::string::npos && email.back() != '.';
  bool charsOk = true;
  for (char c : email) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters; with it, UTF-8 letters pass.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F)
      charsOk = false;
  }
  if (email.size() > AuthService::maxEmailBytes || !shapeOk || !charsOk) {
    throw ApiError(400, "InvalidEmail", "the e-mail address is badly formatted");
  }
}

void ValidatePassword(const std::string& password) {
  if (password.size() < AuthService::minPasswordBytes) {
    throw ApiError(400, "WeakPassword",
                   "the password must be at least " +
                       std::to_string(AuthService::minPasswordBytes) + " characters");
  }
  if (password.size() > AuthService::maxPasswordBytes) {
    throw ApiError(400, "InvalidPassword", "the password is too long");
  }
}

// 64 is two hex digits for each of the 32 random bytes Grant asks for. Upper case is refused, as
// tokens are issued in lower case and hashed as text.
bool IsHexToken(const std::string& token) {
  if (token.size() != 64)
    return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

}  // namespace

AuthService::AuthService(Store& store, const ServerConfig& config, Metrics& metrics)
    : store(store),
      config(config),
      metrics(metrics),
      limiter(config.signInFailuresPerEmail, std::chrono::seconds(config.signInEmailWindowSeconds),
              config.signInAttemptsPerAddress,
              std::chrono::seconds(config.signInAddressWindowSeconds), config.limiterMaxKeys),
      signUpsByAddress(config.signUpsPerAddress,
                       std::chrono::seconds(config.signUpAddressWindowSeconds),
                       config.limiterMaxKeys) {
  // Made by the same function as the accounts' hashes, from a random text that is not kept, so a
  // check against it takes about as long as a real one.
  dummyHash = Secrets::HashPassword(Secrets::RandomHex(16)).value_or("");
}

std::string AuthService::EmailKey(const std::string& email) {
  std::string key = email;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

SessionGrant AuthService::Grant(const std::string& uid, const std::string& email) {
  SessionGrant grant{uid, email, Secrets::RandomHex(32), UnixNow() + config.sessionLifetimeSeconds};
  store.CreateSession(Secrets::Sha256Hex(grant.token), uid, grant.expiresAt);
  // Expired sessions are refused anyway; clearing them now and then keeps the table small.
  if (++grantsSincePurge >= 256) {
    // Reached on the 256th grant since the last purge. Parallel grants may both get here, which
    // merely repeats the delete.
    grantsSincePurge = 0;
    store.DeleteExpiredSessions(UnixNow());
  }
  return grant;
}

SessionGrant AuthService::SignUp(const std::string& email, const std::string& password,
                                 const std::string& address) {
  ValidateEmail(email);
  ValidatePassword(password);
  {
    // Check and count share one lock, or two requests could both take the last place in the
    // window. It is released before the slow hash so that other sign-ups are not held up.
    std::lock_guard lock(signUpMutex);
    const auto now = AttemptWindows::Clock::now();
    if (const int wait = signUpsByAddress.RetryAfter(address, now); wait > 0) {
      metrics.Increment("quarzel_signup_throttled_total");
      throw ApiError(
          429, "TooManySignUps",
          "too many new accounts from this address; try again in " + std::to_string(wait) + " s");
    }
    // Counted before the outcome is known: an e-mail already taken uses up an attempt too, while a
    // malformed one was thrown out above.
    signUpsByAddress.Add(address, now);
  }
  const std::optional<std::string> hash = Secrets::HashPassword(password);
  if (!hash)
    throw ApiError(503, "Busy", "the server is short of memory; try again");
  AccountRecord account{Secrets::RandomUid(), email, EmailKey(email), *hash, UnixNow()};
  // Duplicates are settled by the store's answer; a separate lookup first would leave a gap for a
  // parallel sign-up.
  if (!store.CreateAccount(account)) {
    throw ApiError(409, "EmailExists", "an account with this e-mail address already exists");
  }
  return Grant(account.uid, account.email);
}

SessionGrant AuthService::SignIn(const std::string& email, const std::string& password,
                                 const std::string& address) {
  // No account has a longer e-mail, and the limiter keeps only keys of bounded length.
  if (email.size() > maxEmailBytes)
    throw ApiError(400, "InvalidEmail", "the e-mail address is badly formatted");
  const std::string key = EmailKey(email);
  const int wait = limiter.Admit(key, address, SignInLimiter::Clock::now());
  if (wait > 0) {
    metrics.Increment("quarzel_signin_throttled_total");
    throw ApiError(429, "TooManyAttempts",
                   "too many sign-in attempts; try again in " + std::to_string(wait) + " s");
  }
  const std::optional<AccountRecord> account = store.FindAccountByEmail(key);
  // The comma operator drops the dummy check's result, so an unknown e-mail fails whatever the
  // password. Past the test below, `account` therefore has a value.
  const bool ok = account ? Secrets::VerifyPassword(account->passwordHash, password)
                          : (Secrets::VerifyPassword(dummyHash, password), false);
  if (!ok)
    throw ApiError(401, "InvalidCredentials", "the e-mail address or the password is wrong");
  // Clears the e-mail's count; the address is not passed, so its attempts go on counting.
  limiter.Succeeded(key);
  return Grant(account->uid, account->email);
}

void AuthService::SignOut(const Caller& caller) {
  if (!caller.SignedIn())
    throw ApiError(401, "NotSignedIn", "sign in first");
  // Deleted before the listeners close what the session has open, or a client reconnecting at once
  // could still be let in.
  store.DeleteSession(caller.tokenHash);
  std::lock_guard lock(listenersMutex);
  for (const auto& [key, listener] : signOutListeners)
    listener(caller.tokenHash);
}

class AuthService::ListenerSlot : public AuthService::Subscription {
 public:
  ListenerSlot(AuthService& auth, int key) : auth(auth), key(key) {}
  // Taking the lock waits out listener calls in progress, so once this returns, what the listener
  // captured may be destroyed. The slot refers to the service and must not outlive it.
  ~ListenerSlot() override {
    std::lock_guard lock(auth.listenersMutex);
    auth.signOutListeners.erase(key);
  }

 private:
  AuthService& auth;
  int key;
};

std::unique_ptr<AuthService::Subscription> AuthService::OnSignOut(SignOutListener listener) {
  std::lock_guard lock(listenersMutex);
  const int key = nextListener++;
  signOutListeners.emplace(key, std::move(listener));
  return std::make_unique<ListenerSlot>(*this, key);
}

// The caller as far as the header tells: anonymous, the admin, or a token's hash still to
// be looked up.
Caller AuthService::ReadCredential(const std::string& authorization) const {
  Caller caller;
  if (authorization.empty())
    return caller;
  static const std::string prefix = "Bearer ";
  if (authorization.size() <= prefix.size() ||
      authorization.compare(0, prefix.size(), prefix) != 0) {
    throw ApiError(401, "InvalidToken", "the Authorization header must be \"Bearer <token>\"");
  }
  const std::string token = authorization.substr(prefix.size());
  // Tested before the hex shape, since the configured credential need not look like a session
  // token. With none configured, this path is off.
  if (!config.adminCredential.empty() &&
      Secrets::ConstantTimeEquals(token, config.adminCredential)) {
    caller.admin = true;
    return caller;
  }
  if (!IsHexToken(token))
    throw ApiError(401, "InvalidToken", "the token is not valid");
  caller.tokenHash = Secrets::Sha256Hex(token);
  return caller;
}

Caller AuthService::Identify(const std::string& authorization) {
  Caller caller = ReadCredential(authorization);
  // No hash means an anonymous caller or the admin, and neither has a session to look up.
  if (caller.tokenHash.empty())
    return caller;
  const std::optional<std::string> uid = store.FindSession(caller.tokenHash, UnixNow());
  if (!uid)
    throw ApiError(401, "InvalidToken", "the token is not valid or has expired");
  caller.uid = *uid;
  return caller;
}

// A malformed header throws here as it does in Identify; nullopt is kept for a token the cache
// cannot answer for.
std::optional<Caller> AuthService::IdentifyFromCache(const std::string& authorization) {
  Caller caller = ReadCredential(authorization);
  if (caller.tokenHash.empty())
    return caller;
  std::optional<std::string> uid = store.FindCachedSession(caller.tokenHash, UnixNow());
  if (!uid)
    return std::nullopt;
  caller.uid = std::move(*uid);
  return caller;
}

}  // namespace quarzel::server
