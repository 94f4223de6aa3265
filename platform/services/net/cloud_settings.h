#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quarzel {

// Environment lookup, injectable so tests need not touch the process environment.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
EnvironmentLookup ProcessEnvironment();

inline constexpr const char* kServerUrlVariable = "QUARZEL_SERVER_URL";
inline constexpr const char* kStorageBucketVariable = "QUARZEL_STORAGE_BUCKET";
inline constexpr const char* kCaFileVariable = "QUARZEL_CA_FILE";
inline constexpr const char* kAdminCredentialVariable = "QUARZEL_ADMIN_CREDENTIAL";
inline constexpr const char* kAdminCredentialFileVariable = "QUARZEL_ADMIN_CREDENTIAL_FILE";
inline constexpr const char* kDefaultServerUrl = "http://127.0.0.1:8787";

// Where the cloud services live and what the device may do there. Never logged whole:
// the admin credential is a secret.
struct CloudSettings {
  std::string serverUrl = kDefaultServerUrl;
  // The file store's root; by default the server's /files.
  std::string storageBucket;
  std::string caFile;
  // Grants server-side push sending; empty in an ordinary deployment.
  std::string adminCredential;
  // Where the sign-in is kept between runs (owner-only); empty keeps it in memory only.
  std::filesystem::path sessionFile;
  std::chrono::milliseconds requestTimeout{15000};
  std::chrono::milliseconds fileTimeout{60000};

  std::string Bucket() const {
    return storageBucket.empty() ? serverUrl + "/files" : storageBucket;
  }
};

struct CloudSettingsLoad {
  CloudSettings settings;
  // Empty when usable; otherwise why not (the services then report it from their check).
  std::string error;
};

// The "cloud" object of the deployment settings file (a missing file means defaults):
// {"serverUrl", "storageBucket", "caFile", "adminCredentialFile", "requestTimeoutMs"};
// then QUARZEL_SERVER_URL, QUARZEL_STORAGE_BUCKET and QUARZEL_CA_FILE override those. The
// admin credential comes only from QUARZEL_ADMIN_CREDENTIAL or a file that only its owner
// may read (QUARZEL_ADMIN_CREDENTIAL_FILE or "adminCredentialFile"), never from the
// settings file itself.
CloudSettingsLoad LoadCloudSettings(const std::filesystem::path& settingsFile,
                                    const EnvironmentLookup& environment);

}  // namespace quarzel
