#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/services/net/http_client.h"

namespace quarzel {

// The signed-in account shared by the clients of one server; main thread only.
struct ServerSession {
  std::string uid;
  std::string token;
  // Runs after every change: sign-in, sign-out, or the server refusing the token.
  std::function<void(const ServerSession&)> changed;

  void Set(std::string newUid, std::string newToken) {
    uid = std::move(newUid);
    token = std::move(newToken);
    if (changed)
      changed(*this);
  }
  void Clear() { Set("", ""); }
  // The server no longer accepts `sentToken` (expired or revoked): the device forgets it,
  // unless a newer sign-in has replaced it meanwhile.
  void Refused(const std::string& sentToken) {
    if (!token.empty() && token == sentToken)
      Clear();
  }
};

// Sends `request` with the session's token. When the server refuses that token the session
// forgets it (so the device stops presenting it), then `done` gets the answer.
void SendSigned(HttpClient& http, const std::shared_ptr<ServerSession>& session,
                HttpRequest request, std::function<void(HttpResponse)> done);

}  // namespace quarzel
