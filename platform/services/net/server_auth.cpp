/*
 * Signs accounts in, up and out by POSTing to the server and keeping the result in a shared
 * ServerSession. SignIn and SignUp differ just in their target and meet in Start, which stores uid
 * and token before calling `done`, so the callback already sees the new session.
 */
#include "platform/services/net/server_auth.h"

#include <nlohmann/json.hpp>

#include "platform/services/net/server_answer.h"

namespace quarzel {

ServerAuth::ServerAuth(HttpClient& http, std::shared_ptr<ServerSession> session,
                       std::chrono::milliseconds timeout)
    : http(http), session(std::move(session)), timeout(timeout) {}

void ServerAuth::SignIn(const std::string& email, const std::string& password, Done done) {
  Start("/auth/signin", email, password, std::move(done));
}

void ServerAuth::SignUp(const std::string& email, const std::string& password, Done done) {
  Start("/auth/signup", email, password, std::move(done));
}

void ServerAuth::Start(const std::string& target, const std::string& email,
                       const std::string& password, Done done) {
  HttpRequest request;
  request.method = "POST";
  request.target = target;
  request.contentType = "application/json";
  request.body = nlohmann::json{{"email", email}, {"password", password}}.dump();
  request.timeout = timeout;
  request.maxResponseBytes = std::size_t{16} * 1024;
  // The callback holds its own shared_ptr to the session and does not capture `this`, so it does
  // not depend on this object still existing.
  http.Send(std::move(request), [session = session, done = std::move(done)](const HttpResponse& r) {
    CloudOutcome outcome = OutcomeOf(r);
    if (outcome.Succeeded()) {
      const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
      // A 2xx answer without both strings becomes a fault, and the session keeps its previous
      // contents.
      if (!body.is_object() || !body.contains("uid") || !body["uid"].is_string() ||
          !body.contains("token") || !body["token"].is_string()) {
        outcome = CloudOutcome::Fault("the server's sign-in answer has no uid and token");
      } else {
        session->Set(body["uid"].get<std::string>(), body["token"].get<std::string>());
      }
    }
    done(std::move(outcome));
  });
}

void ServerAuth::SignOut() {
  // Without a token there is nothing to revoke, so no request is sent.
  if (session->token.empty())
    return;
  HttpRequest request;
  request.method = "POST";
  request.target = "/auth/signout";
  // The token has to be copied into the header before Clear() below removes it from the session.
  request.headers.emplace_back("Authorization", "Bearer " + session->token);
  request.timeout = timeout;
  request.maxResponseBytes = std::size_t{16} * 1024;
  // Signed out on the device at once; the server's answer changes nothing here.
  session->Clear();
  http.Send(std::move(request), [](const HttpResponse&) {});
}

}  // namespace quarzel
