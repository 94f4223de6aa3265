#pragma once

#include <functional>
#include <string>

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

}  // namespace quarzel
