#pragma once

#include <functional>
#include <memory>

#include "platform/services/cloud/auth_service.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/server_session.h"

namespace quarzel {

// Accounts on quarzel-server (/auth/signup, /auth/signin, /auth/signout).
class ServerAuth : public AuthService {
 public:
  // `changed` runs after each sign-in, sign-up and sign-out that changed the session.
  ServerAuth(HttpClient& http, std::shared_ptr<ServerSession> session,
             std::chrono::milliseconds timeout,
             std::function<void(const ServerSession&)> changed = {});

  void SignIn(const std::string& email, const std::string& password, Done done) override;
  void SignUp(const std::string& email, const std::string& password, Done done) override;
  void SignOut() override;
  std::string CurrentUserId() const override { return session->uid; }

 private:
  void Start(const std::string& target, const std::string& email, const std::string& password,
             Done done);

  HttpClient& http;
  std::shared_ptr<ServerSession> session;
  std::chrono::milliseconds timeout;
  std::function<void(const ServerSession&)> changed;
};

}  // namespace quarzel
