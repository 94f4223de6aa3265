/*
 * Turns a small JSON file into an API key and secret, or into the reason it cannot. The file's
 * kind, size and permissions are checked before it is opened, then its JSON shape, then each
 * value. The first failure ends the load with no credentials set.
 */
#include "tools/virelle_sandbox/sandbox_credentials.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

namespace virelle {

SandboxCredentialsLoad ReadSandboxCredentialsFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {std::nullopt, "cannot read " + path + ": " + std::strerror(errno)};
  }
  if (!S_ISREG(info.st_mode) || info.st_size > 4096) {
    return {std::nullopt, path + " is not a credentials file"};
  }
  // One group or other bit is enough to refuse: 0640 fails, while 0600 and 0400 pass.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return {std::nullopt, path + " must be readable only by its owner; run: chmod 600 " + path};
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions switched off, bad JSON comes back as a discarded value and shares the error
  // return below.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return {std::nullopt, path + " is not a JSON object"};
  }
  SandboxCredentials credentials;
  for (const auto& [member, target] :
       {std::pair<const char*, std::string*>{"apiKey", &credentials.apiKey},
        std::pair<const char*, std::string*>{"apiSecret", &credentials.apiSecret}}) {
    const auto it = json.find(member);
    if (it == json.end() || !it->is_string()) {
      return {std::nullopt, path + " needs a text member \"" + member + "\""};
    }
    *target = it->get<std::string>();
    if (auto problem = ValidateSandboxCredential(member, *target); !problem.empty()) {
      return {std::nullopt, std::string(path).append(": ").append(problem)};
    }
  }
  return {credentials, ""};
}

}  // namespace virelle
