#pragma once

#include <filesystem>
#include <string>

#include "platform/services/net/server_session.h"

namespace quarzel {

// Keeps the signed-in account across runs, as a phone keeps its sign-in: the uid and the
// session token in a file only its owner may read, tied to the server they belong to.
class SessionFile {
 public:
  // An empty path keeps nothing.
  SessionFile(std::filesystem::path path, std::string serverUrl);

  // The kept session for this server; empty when there is none, when the file belongs to
  // another server, is malformed, or may be read by others (then it is not trusted and
  // `problem` says why).
  ServerSession Load(std::string& problem) const;
  // Writes the session, or removes the file when the session is signed out. False, with
  // `problem`, when that failed.
  bool Store(const ServerSession& session, std::string& problem) const;

 private:
  std::filesystem::path path;
  std::string serverUrl;
};

}  // namespace quarzel
