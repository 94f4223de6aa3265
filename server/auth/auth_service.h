#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/auth/attempt_windows.h"
#include "server/auth/sign_in_limiter.h"
#include "server/core/metrics.h"
#include "server/core/server_config.h"
#include "server/storage/store.h"

namespace quarzel::server {

struct SessionGrant {
  std::string uid;
  std::string email;
  std::string token;  // handed to the client once; only its hash is stored
  std::int64_t expiresAt = 0;
};

// Who sent a request: nobody, a signed-in player, or the holder of the admin credential.
struct Caller {
  bool admin = false;
  std::string uid;
  std::string tokenHash;
  bool SignedIn() const { return !uid.empty(); }
};

class AuthService {
 public:
  static constexpr std::size_t minPasswordBytes = 6;
  static constexpr std::size_t maxPasswordBytes = 1024;
  static constexpr std::size_t maxEmailBytes = 254;

  AuthService(Store& store, const ServerConfig& config, Metrics& metrics);

  // Each throws ApiError with the reason a client can act on.
  SessionGrant SignUp(const std::string& email, const std::string& password,
                      const std::string& address);
  SessionGrant SignIn(const std::string& email, const std::string& password,
                      const std::string& address);
  void SignOut(const Caller& caller);

  // Told the token hash of each session that signs out, after its row is gone, on the
  // signing-out thread, so that what the session has open (chat, room sockets) ends with
  // it. Listeners run under a lock: they must not subscribe or unsubscribe. The listener
  // is called until the returned subscription is dropped.
  using SignOutListener = std::function<void(const std::string& tokenHash)>;
  class Subscription {
   public:
    virtual ~Subscription() = default;
  };
  [[nodiscard]] std::unique_ptr<Subscription> OnSignOut(SignOutListener listener);
  // From the Authorization header; no header is an anonymous caller, a token that is not
  // valid (forged, expired, signed out) is refused with 401.
  Caller Identify(const std::string& authorization);
  // As Identify, without asking the database: nullopt when the session cache cannot answer
  // for the token alone (then Identify can).
  std::optional<Caller> IdentifyFromCache(const std::string& authorization);

  // Lower-cased ASCII: the e-mail's identity.
  static std::string EmailKey(const std::string& email);

 private:
  Caller ReadCredential(const std::string& authorization) const;
  SessionGrant Grant(const std::string& uid, const std::string& email);

  Store& store;
  const ServerConfig& config;
  Metrics& metrics;
  SignInLimiter limiter;
  std::mutex signUpMutex;
  AttemptWindows signUpsByAddress;
  std::string dummyHash;  // verified against for unknown e-mails so timing tells nothing
  std::atomic<int> grantsSincePurge{0};
  class ListenerSlot;
  std::mutex listenersMutex;
  std::map<int, SignOutListener> signOutListeners;
  int nextListener = 0;
};

}  // namespace quarzel::server
