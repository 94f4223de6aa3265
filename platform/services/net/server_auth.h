/*
 * Declares the account service, which works on a session shared with its other holders: a sign-in
 * or sign-out here changes the uid and token they read, and CurrentUserId simply reads that state.
 */
#pragma once

#include <memory>

#include "platform/services/cloud/auth_service.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/server_session.h"

namespace quarzel {

// Accounts on quarzel-server (/auth/signup, /auth/signin, /auth/signout).
class ServerAuth : public AuthService {
 public:
  ServerAuth(HttpClient& http, std::shared_ptr<ServerSession> session,
             std::chrono::milliseconds timeout);

  void SignIn(const std::string& email, const std::string& password, Done done) override;
  void SignUp(const std::string& email, const std::string& password, Done done) override;
  void SignOut() override;
  std::string CurrentUserId() const override { return session->uid; }

 private:
  void Start(const std::string& target, const std::string& email, const std::string& password,
             Done done);

  // Held by reference, so the client must outlive this object; the session is shared and has no
  // such order.
  HttpClient& http;
  std::shared_ptr<ServerSession> session;
  std::chrono::milliseconds timeout;
};

}  // namespace quarzel
