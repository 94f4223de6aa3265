/*
 * Sends a request with the session's bearer token and lets the session forget a token the server
 * refuses.
 */
#include "platform/services/net/server_session.h"

#include "platform/services/net/server_answer.h"

namespace quarzel {

void SendSigned(HttpClient& http, const std::shared_ptr<ServerSession>& session,
                HttpRequest request, std::function<void(HttpResponse)> done) {
  if (!session->token.empty())
    request.headers.emplace_back("Authorization", "Bearer " + session->token);
  // The token is copied as sent, since a new sign-in may replace it before the answer arrives.
  http.Send(std::move(request),
            [session, sent = session->token, done = std::move(done)](HttpResponse r) {
              if (TokenRefused(r))
                session->Refused(sent);
              done(std::move(r));
            });
}

}  // namespace quarzel
