#pragma once

#include <string>

namespace quarzel {

// Deployment settings of the shell: ad unit identifiers and outward links. The
// defaults serve the local house-ad provider; a deployment file replaces any of them.
struct ShellSettings {
  // "Android" takes the unit identifiers below; "iPhone" leaves them empty.
  std::string platform = "Android";
  std::string bannerADID = "house-banner-1";
  std::string regularADID = "house-interstitial-1";
  std::string privacyPolicyUrl = "http://127.0.0.1:8787/privacy-policy";
  std::string messagingChannelUrl = "http://127.0.0.1:8080/channel";
  std::string storePageUrl = "http://127.0.0.1:8080/store/quarzel";
  std::string makerPlatformUrl = "http://127.0.0.1:8080/virelle";
  std::string shareSubject = "Quarzel";
  // Seconds the house provider takes to "load" an ad.
  double houseAdLoadSeconds = 1.5;
};

// Reads a JSON object of the fields above; unknown keys and wrong kinds are errors,
// absent keys keep their defaults. False with `error` (and `out` untouched) on failure.
bool LoadShellSettings(const std::string& path, ShellSettings& out, std::string& error);

}  // namespace quarzel
