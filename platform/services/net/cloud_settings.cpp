/*
 * Builds the cloud settings in layers: defaults, the "cloud" object of the JSON file, then
 * environment variables, and last the admin credential. A problem ends the load with a message in
 * `error`, possibly with settings half filled, so callers must look at `error` first.
 */
#include "platform/services/net/cloud_settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quarzel {
namespace {

// Without this, the newline that usually ends a text file would become part of the credential.
// Leading spaces are kept.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// A secret file that group or others may read or write is refused: it has leaked.
std::string ReadSecretFile(const std::string& path, std::string* out) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return "the admin credential file " + path + " cannot be read";
  // Any group or other bit refuses the file, execute included: mode 0600 passes, 0640 does not.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return "the admin credential file " + path +
           " may be read by others; allow only its owner (chmod 600)";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // stat can succeed on a file this process may not open, so a failed open is caught here.
  if (!in && !in.eof())
    return "the admin credential file " + path + " cannot be read";
  *out = Trim(text.str());
  return "";
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr)
      return std::nullopt;
    return std::string(value);
  };
}

CloudSettingsLoad LoadCloudSettings(const std::filesystem::path& settingsFile,
                                    const EnvironmentLookup& environment) {
  CloudSettingsLoad load;
  CloudSettings& s = load.settings;
  std::string credentialFile;
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as missing and
  // leaves the defaults.
  if (!settingsFile.empty() && std::filesystem::exists(settingsFile, ec)) {
    std::ifstream in(settingsFile);
    const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    if (file.is_discarded() || !file.is_object()) {
      load.error =
          "the deployment settings file " + settingsFile.string() + " is not a JSON object";
      return load;
    }
    const auto cloud = file.find("cloud");
    if (cloud != file.end()) {
      if (!cloud->is_object()) {
        load.error = "\"cloud\" in " + settingsFile.string() + " must be an object";
        return load;
      }
      // Presence alone is refused, even with a null or empty value.
      if (cloud->contains("adminCredential")) {
        load.error = "the admin credential may not be written in the settings file; set " +
                     std::string(kAdminCredentialVariable) + " or adminCredentialFile";
        return load;
      }
      // An absent key keeps the target's value and counts as success; only a value of another type
      // stops the load.
      const auto text = [&](const char* key, std::string* target) {
        const auto it = cloud->find(key);
        if (it == cloud->end())
          return true;
        if (!it->is_string()) {
          load.error = std::string("\"") + key + "\" must be a string";
          return false;
        }
        *target = it->get<std::string>();
        return true;
      };
      if (!text("serverUrl", &s.serverUrl) || !text("storageBucket", &s.storageBucket) ||
          !text("caFile", &s.caFile) || !text("adminCredentialFile", &credentialFile))
        return load;
      const auto timeout = cloud->find("requestTimeoutMs");
      if (timeout != cloud->end()) {
        // Both ends are allowed, so 100 and 600000 pass. 1500.0 is refused because it parses as a
        // float.
        if (!timeout->is_number_integer() || timeout->get<long long>() < 100 ||
            timeout->get<long long>() > 600000) {
          load.error = "\"requestTimeoutMs\" must be a whole number from 100 to 600000";
          return load;
        }
        s.requestTimeout = std::chrono::milliseconds(timeout->get<long long>());
      }
    }
  }
  // An empty variable counts as unset here and below, so it cannot blank out a value from the
  // file.
  if (auto v = environment(kServerUrlVariable); v && !v->empty())
    s.serverUrl = *v;
  if (auto v = environment(kStorageBucketVariable); v && !v->empty())
    s.storageBucket = *v;
  if (auto v = environment(kCaFileVariable); v && !v->empty())
    s.caFile = *v;
  if (auto v = environment(kAdminCredentialFileVariable); v && !v->empty())
    credentialFile = *v;
  while (!s.serverUrl.empty() && s.serverUrl.back() == '/')
    s.serverUrl.pop_back();
  // A credential given directly wins, and the file is then not opened, so its permissions cannot
  // fail the load.
  if (auto v = environment(kAdminCredentialVariable); v && !v->empty()) {
    s.adminCredential = *v;
  } else if (!credentialFile.empty()) {
    load.error = ReadSecretFile(credentialFile, &s.adminCredential);
  }
  return load;
}

}  // namespace quarzel
