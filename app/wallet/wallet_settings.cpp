/*
 * Settles the wallet's settings in layers: built-in defaults, then the "payment" object of the
 * JSON settings file, then the environment. A problem found in the file is only remembered at
 * first, so the site host is still settled and checked before payment is refused. Payment and site
 * fail separately, each with its own error text in the result.
 */
#include "app/wallet/wallet_settings.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

namespace quarzel {
namespace {

// The site host is put in front of a path and opened in the browser: only a plain web origin.
bool IsWebOrigin(const std::string& text) {
  const bool https = text.rfind("https://", 0) == 0;
  const bool http = text.rfind("http://", 0) == 0;
  if (!https && !http)
    return false;
  // The prefixes are 8 and 7 characters long, so the rest starts at the host. A slash is not among
  // the accepted characters, which rules out a path; the colon and brackets admit a port and an
  // IPv6 host.
  const std::string rest = text.substr(https ? 8 : 7);
  if (rest.empty())
    return false;
  for (const char c : rest) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok)
      return false;
  }
  return true;
}

}  // namespace

std::string WalletSettings::PaymentPageUrl() const {
  // The page path starts with a slash, so trailing ones are cut here to avoid a double slash.
  std::string site = siteHost;
  while (!site.empty() && site.back() == '/')
    site.pop_back();
  return site + kPaymentPagePath;
}

WalletSettings LoadWalletSettings(const std::string& deploymentFile,
                                  const payment::EnvironmentLookup& environment) {
  WalletSettings out;
  std::string apiHost = kDefaultPaymentHost;
  std::string credentialsFile;
  std::string caFile;
  std::optional<long long> timeoutMs;
  std::string problem;

  if (!deploymentFile.empty()) {
    std::ifstream in(deploymentFile);
    // With exceptions off, broken JSON gives a discarded value, which is no object and so ends in
    // the same error as a wrong top-level type.
    nlohmann::json file = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    if (!in) {
      problem = "cannot read the deployment settings " + deploymentFile;
    } else if (!file.is_object()) {
      problem = "the deployment settings " + deploymentFile + " are not a JSON object";
    } else if (file.contains("payment")) {
      const nlohmann::json& section = file["payment"];
      if (!section.is_object()) {
        problem = "\"payment\" in " + deploymentFile + " must be an object";
      } else {
        for (const auto& [key, value] : section.items()) {
          std::string* target = nullptr;
          if (key == "apiHost")
            target = &apiHost;
          else if (key == "siteHost")
            target = &out.siteHost;
          else if (key == "credentialsFile")
            target = &credentialsFile;
          else if (key == "caFile")
            target = &caFile;
          if (key == "requestTimeoutMs") {
            // Both limits are accepted: 1000 passes, 999 does not, and 1500.0 is refused because
            // it is not stored as an integer.
            if (!value.is_number_integer() || value.get<long long>() < 1000 ||
                value.get<long long>() > 120000) {
              problem = "payment.requestTimeoutMs must be a whole number from 1000 to 120000";
              break;
            }
            timeoutMs = value.get<long long>();
            continue;
          }
          // An unknown key is an error, so a misspelt name cannot silently leave a default in
          // force.
          if (target == nullptr) {
            problem = "unknown key payment." + key;
            problem += " in ";
            problem += deploymentFile;
            break;
          }
          if (!value.is_string()) {
            problem = "payment." + key + " must be text";
            break;
          }
          *target = value.get<std::string>();
        }
      }
    }
  }
  // An empty variable counts as unset and does not wipe the configured host.
  if (auto host = environment(kPaymentHostVariable); host && !host->empty())
    apiHost = *host;
  if (auto site = environment(kPaymentSiteVariable); site && !site->empty())
    out.siteHost = *site;
  while (out.siteHost.size() > 1 && out.siteHost.back() == '/')
    out.siteHost.pop_back();
  if (!IsWebOrigin(out.siteHost)) {
    out.siteError = "the payment site host must be an http:// or https:// origin without a path";
    out.siteHost = kDefaultPaymentSite;
  }
  if (!problem.empty()) {
    out.paymentError = problem;
    return out;
  }
  payment::PaymentSettingsLoad load =
      payment::LoadPaymentSettings(apiHost, credentialsFile, caFile, environment);
  if (!load.settings) {
    out.paymentError = load.error;
    return out;
  }
  // Without the key in the file, the timeout already in the loaded settings stays.
  if (timeoutMs)
    load.settings->requestTimeout = std::chrono::milliseconds(*timeoutMs);
  out.payment = std::move(load.settings);
  return out;
}

}  // namespace quarzel
