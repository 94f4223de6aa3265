/*
 * Turns the deployment's host text, environment lookups and an optional credentials file into one
 * PaymentSettings, or into an error text saying what was refused. LoadPaymentSettings drives the
 * rest: it parses the host, then finds the credentials, and stops at the first failure. Each
 * loader returns either a value with an empty error, or no value with a message, so callers test
 * the optional and not the text. The environment comes in as a function, and the same
 * ValidateCredential rule covers values from variables and from the file.
 */
#include "backend/payment/payment_settings.h"

#include <sys/stat.h>

#include <boost/asio/ip/address.hpp>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quarzel::payment {
namespace {

// A settings file holding two 64-character values needs no more than this.
constexpr std::size_t kMaxCredentialsFileBytes = 4096;

// Changes only ASCII letters, so the process locale cannot alter how schemes and host names
// compare.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// Leaving out '/', '@', '?' and ':' is what keeps paths, user names and queries out of a host
// name.
bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

}  // namespace

std::string PaymentHost::HostHeader() const {
  // The parser refuses a colon in ordinary names, so one here means an IPv6 literal. Host "::1"
  // with port 8443 gives "[::1]:8443"; without the brackets the port would read as part of the
  // address.
  const bool v6 = host.find(':') != std::string::npos;
  std::string out = v6 ? "[" + host + "]" : host;
  if (port != (secure ? 443 : 80)) {
    out += ":" + std::to_string(port);
  }
  return out;
}

std::string PaymentHost::ToText() const {
  return std::string(secure ? "https://" : "http://") + HostHeader();
}

bool IsLoopbackHost(std::string_view host) {
  // No name lookup takes place: apart from "localhost" in any letter case, only an address literal
  // can count as loopback. Other names fail to parse and give false. IPv6 text must come without
  // brackets.
  if (Lower(host) == "localhost") {
    return true;
  }
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(std::string(host), ec);
  return !ec && address.is_loopback();
}

PaymentHostParse ParsePaymentHost(std::string_view text) {
  PaymentHost out;
  std::string_view rest = text;
  const std::string lowered = Lower(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  if (lowered.rfind("https://", 0) == 0) {
    rest.remove_prefix(8);
  } else if (lowered.rfind("http://", 0) == 0) {
    out.secure = false;
    out.port = 80;
    rest.remove_prefix(7);
  } else if (rest.find("://") != std::string_view::npos) {
    return {std::nullopt, "The payment API host must start with https:// or http://"};
  }
  // Just one trailing slash is forgiven; a second one is refused later as an invalid character.
  if (!rest.empty() && rest.back() == '/') {
    rest.remove_suffix(1);
  }
  if (rest.empty()) {
    return {std::nullopt, "The payment API host is empty"};
  }

  std::string_view hostPart = rest;
  std::string_view portPart;
  // Brackets keep the address's colons apart from the port's: "[::1]:8443" gives "::1" and "8443".
  if (rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) {
      return {std::nullopt, "The payment API host has an unclosed '['"};
    }
    hostPart = rest.substr(1, close - 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        return {std::nullopt, "The payment API host may hold only a host name and a port"};
      }
      portPart = after.substr(1);
      if (portPart.empty()) {
        return {std::nullopt, "The payment API host has an empty port"};
      }
    }
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(std::string(hostPart), ec);
    if (ec) {
      return {std::nullopt, "The payment API host has an invalid IPv6 address"};
    }
  } else {
    // The split is at the first colon, so an unbracketed IPv6 literal is refused: "fe80::1" leaves
    // ":1" as its port, which is no number.
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos) {
      hostPart = rest.substr(0, colon);
      portPart = rest.substr(colon + 1);
      if (portPart.empty()) {
        return {std::nullopt, "The payment API host has an empty port"};
      }
    }
    if (hostPart.empty() || hostPart.size() > 253) {
      return {std::nullopt, "The payment API host name is empty or too long"};
    }
    for (char c : hostPart) {
      if (!IsHostNameChar(c)) {
        return {std::nullopt, "The payment API host may hold only a host name and a port"};
      }
    }
  }
  if (!portPart.empty()) {
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(portPart.data(), portPart.data() + portPart.size(), value);
    // The end check refuses trailing text such as "80x", and the range check must precede the
    // cast, where 65536 would wrap to 0.
    if (ec != std::errc{} || end != portPart.data() + portPart.size() || value == 0 ||
        value > 65535) {
      return {std::nullopt, "The payment API port must be a number from 1 to 65535"};
    }
    out.port = static_cast<std::uint16_t>(value);
  }
  out.host = std::string(hostPart);
  if (!out.secure && !IsLoopbackHost(out.host)) {
    return {std::nullopt,
            "Plain http:// is allowed only for a loopback payment API host; use https://"};
  }
  return {out, ""};
}

std::string ValidateCredential(std::string_view name, std::string_view value) {
  // The length counts bytes, so a stray newline after a correct value makes 65 and is refused.
  if (value.size() != 64) {
    return std::string(name) + " must be 64 letters and digits (it has " +
           std::to_string(value.size()) + " characters)";
  }
  for (char c : value) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) {
      return std::string(name) + " must hold only letters and digits";
    }
  }
  return "";
}

EnvironmentLookup ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // A variable set to nothing yields an empty string, not nullopt, and so still counts as set in
    // LoadPaymentCredentials.
    if (value == nullptr) {
      return std::nullopt;
    }
    return std::string(value);
  };
}

CredentialsLoad ReadCredentialsFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {std::nullopt,
            "Cannot read the payment credentials file " + path + ": " + std::strerror(errno)};
  }
  // Directories and pipes stop here, before the read; opening a pipe could block.
  if (!S_ISREG(info.st_mode)) {
    return {std::nullopt, "The payment credentials file " + path + " is not a regular file"};
  }
  // Any permission bit for group or others is enough to refuse: 0600 and 0400 pass, 0640 does not.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    std::ostringstream mode;
    mode << std::oct << (info.st_mode & 0777);
    return {std::nullopt, "The payment credentials file " + path +
                              " must be readable only by its owner (mode " + mode.str() +
                              "); run: chmod 600 " + path};
  }
  if (info.st_size > static_cast<off_t>(kMaxCredentialsFileBytes)) {
    return {std::nullopt, "The payment credentials file " + path + " is too large"};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {std::nullopt, "Cannot open the payment credentials file " + path};
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The parser's own messages may quote the file's text, so they are not passed on.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  // With exceptions turned off in the parse call, broken or empty text arrives as a discarded
  // value.
  if (json.is_discarded() || !json.is_object()) {
    return {std::nullopt, "The payment credentials file " + path + " is not a JSON object"};
  }
  PaymentCredentials credentials;
  // Each pair ties a member name to the field it fills; the first missing, non-text or invalid
  // member ends the load.
  for (const auto& [member, target] :
       {std::pair<const char*, std::string*>{"apiKey", &credentials.apiKey},
        std::pair<const char*, std::string*>{"apiSecret", &credentials.apiSecret}}) {
    const auto it = json.find(member);
    if (it == json.end() || !it->is_string()) {
      return {std::nullopt,
              "The payment credentials file " + path + " needs a text member \"" + member + "\""};
    }
    *target = it->get<std::string>();
    if (auto problem = ValidateCredential(member, *target); !problem.empty()) {
      return {std::nullopt, std::string("In ").append(path).append(": ").append(problem)};
    }
  }
  return {credentials, ""};
}

CredentialsLoad LoadPaymentCredentials(const std::string& credentialsFile,
                                       const EnvironmentLookup& environment) {
  auto key = environment(kApiKeyVariable);
  auto secret = environment(kApiSecretVariable);
  // The variables win over any file. An invalid value in them is an error and does not fall back
  // to the file.
  if (key && secret) {
    PaymentCredentials credentials{*key, *secret};
    if (auto problem = ValidateCredential(kApiKeyVariable, credentials.apiKey); !problem.empty()) {
      return {std::nullopt, problem};
    }
    if (auto problem = ValidateCredential(kApiSecretVariable, credentials.apiSecret);
        !problem.empty()) {
      return {std::nullopt, problem};
    }
    return {credentials, ""};
  }
  // Exactly one is set here. Refusing it avoids pairing a key from the environment with a secret
  // from a file.
  if (key || secret) {
    return {std::nullopt, std::string("Set both ") + kApiKeyVariable + " and " +
                              kApiSecretVariable + ", or neither and use a credentials file"};
  }
  std::string path = credentialsFile;
  // The argument takes precedence over the variable; an unset and an empty variable both end as an
  // empty path.
  if (path.empty()) {
    path = environment(kCredentialsFileVariable).value_or("");
  }
  if (path.empty()) {
    return {std::nullopt, std::string("No payment credentials: set ") + kApiKeyVariable + " and " +
                              kApiSecretVariable + ", or name an owner-only credentials file"};
  }
  return ReadCredentialsFile(path);
}

PaymentSettingsLoad LoadPaymentSettings(std::string_view hostText,
                                        const std::string& credentialsFile,
                                        const std::string& caFile,
                                        const EnvironmentLookup& environment) {
  // A bad host ends the load before any credentials are looked up.
  auto host = ParsePaymentHost(hostText);
  if (!host.host) {
    return {std::nullopt, host.error};
  }
  auto credentials = LoadPaymentCredentials(credentialsFile, environment);
  if (!credentials.credentials) {
    return {std::nullopt, credentials.error};
  }
  PaymentSettings settings;
  settings.host = *host.host;
  settings.credentials = std::move(*credentials.credentials);
  settings.caFile = caFile;
  return {std::move(settings), ""};
}

}  // namespace quarzel::payment
