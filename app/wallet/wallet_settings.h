#pragma once

#include <optional>
#include <string>

#include "backend/payment/payment_settings.h"

namespace quarzel {

inline constexpr const char* kPaymentHostVariable = "QUARZEL_PAYMENT_HOST";
inline constexpr const char* kPaymentSiteVariable = "QUARZEL_PAYMENT_SITE";
inline constexpr const char* kDefaultPaymentHost = "http://127.0.0.1:8470";
inline constexpr const char* kDefaultPaymentSite = "http://127.0.0.1:8080";
// The website's payment page, below the site host.
inline constexpr const char* kPaymentPagePath = "/api/dominogamepayemnt";

// What the wallet needs from the deployment: the payment platform (host and credentials)
// and the maker's site for paying on the website.
struct WalletSettings {
  // None when the payment platform cannot be used; `paymentError` says why.
  std::optional<payment::PaymentSettings> payment;
  std::string paymentError;
  std::string siteHost = kDefaultPaymentSite;
  // Set when the configured site host was refused and the default is used instead.
  std::string siteError;

  std::string PaymentPageUrl() const;
};

// The "payment" object of the deployment settings file (a missing file or section means
// defaults): {"apiHost", "siteHost", "credentialsFile", "caFile", "requestTimeoutMs"}; then
// QUARZEL_PAYMENT_HOST and QUARZEL_PAYMENT_SITE override the two hosts. The credentials
// never come from the settings file itself (see payment::LoadPaymentCredentials).
WalletSettings LoadWalletSettings(const std::string& deploymentFile,
                                  const payment::EnvironmentLookup& environment);

}  // namespace quarzel
