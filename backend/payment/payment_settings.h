#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarzel::payment {

// Where the payment API lives: "https://host[:port]" or, for a loopback host only,
// "http://host[:port]". A bare "host[:port]" means HTTPS.
struct PaymentHost {
  bool secure = true;
  std::string host;  // without brackets for IPv6 literals
  std::uint16_t port = 443;

  // The Host header value: the port only when it is not the scheme's default.
  std::string HostHeader() const;
  // For log lines and error texts.
  std::string ToText() const;
};

struct PaymentHostParse {
  std::optional<PaymentHost> host;
  std::string error;
};

PaymentHostParse ParsePaymentHost(std::string_view text);

// True for "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(std::string_view host);

// The two API credentials; each is 64 letters and digits.
struct PaymentCredentials {
  std::string apiKey;
  std::string apiSecret;
};

// Empty when valid, else a reason that never repeats the value.
std::string ValidateCredential(std::string_view name, std::string_view value);

struct PaymentSettings {
  PaymentHost host;
  PaymentCredentials credentials;
  // Extra trust anchors (PEM) for a private platform host; the system store is always used.
  std::string caFile;
  std::chrono::milliseconds requestTimeout{20000};
};

// Environment lookup, injectable so tests need not touch the process environment.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
EnvironmentLookup ProcessEnvironment();

inline constexpr const char* kApiKeyVariable = "VIRELLE_API_KEY";
inline constexpr const char* kApiSecretVariable = "VIRELLE_API_SECRET";
inline constexpr const char* kCredentialsFileVariable = "VIRELLE_CREDENTIALS_FILE";

struct CredentialsLoad {
  std::optional<PaymentCredentials> credentials;
  std::string error;
};

// Credentials from VIRELLE_API_KEY and VIRELLE_API_SECRET when both are set; otherwise from
// `credentialsFile` (or VIRELLE_CREDENTIALS_FILE), a JSON object {"apiKey": ..., "apiSecret": ...}
// that only its owner may read or write.
CredentialsLoad LoadPaymentCredentials(const std::string& credentialsFile,
                                       const EnvironmentLookup& environment);

// Reads the credentials file; refuses one that group or others may read or write.
CredentialsLoad ReadCredentialsFile(const std::string& path);

struct PaymentSettingsLoad {
  std::optional<PaymentSettings> settings;
  std::string error;
};

// Everything the client needs: the host text and the optional CA file from the deployment
// settings, the credentials as LoadPaymentCredentials finds them.
PaymentSettingsLoad LoadPaymentSettings(std::string_view hostText,
                                        const std::string& credentialsFile,
                                        const std::string& caFile,
                                        const EnvironmentLookup& environment);

}  // namespace quarzel::payment
