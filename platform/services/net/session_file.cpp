#include "platform/services/net/session_file.h"

#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/storage/atomic_file.h"

namespace quarzel {
namespace {

// Far larger than a uid and a token; anything bigger is not ours.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{16} * 1024;

}  // namespace

SessionFile::SessionFile(std::filesystem::path path, std::string serverUrl)
    : path(std::move(path)), serverUrl(std::move(serverUrl)) {}

ServerSession SessionFile::Load(std::string& problem) const {
  problem.clear();
  if (path.empty())
    return {};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return {};  // never signed in on this device
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    problem = path.string() + " may be read by others; the kept sign-in is not used";
    return {};
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
    problem = path.string() + " is too large to be a kept sign-in";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json body = nlohmann::json::parse(text.str(), nullptr, false);
  if (!body.is_object() || !body.contains("server") || !body["server"].is_string() ||
      !body.contains("uid") || !body["uid"].is_string() || !body.contains("token") ||
      !body["token"].is_string()) {
    problem = path.string() + " is not a kept sign-in";
    return {};
  }
  if (body["server"].get<std::string>() != serverUrl)
    return {};  // signed in on another server; this one starts signed out
  ServerSession session;
  session.uid = body["uid"].get<std::string>();
  session.token = body["token"].get<std::string>();
  if (session.uid.empty() || session.token.empty())
    return {};
  return session;
}

bool SessionFile::Store(const ServerSession& session, std::string& problem) const {
  problem.clear();
  if (path.empty())
    return true;
  if (session.token.empty()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) {
      problem = "cannot remove " + path.string() + ": " + ec.message();
      return false;
    }
    return true;
  }
  const nlohmann::json body{{"server", serverUrl}, {"uid", session.uid}, {"token", session.token}};
  // The temporary file is created owner-only, so the token is never readable by others.
  return WriteFileAtomically(path, body.dump(), problem);
}

}  // namespace quarzel
