/*
 * Reads the deployment file into a copy of the caller's settings and hands the copy over only once
 * every check has passed. String settings go through a table of names and targets, while the load
 * delay and the other clients' sections have their own branches.
 */
#include "app/shell_settings.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quarzel {

bool LoadShellSettings(const std::string& path, ShellSettings& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed or empty text gives a discarded value, which the next test
  // catches.
  const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = path + ": not a JSON object";
    return false;
  }
  // Starting from the caller's values lets absent keys keep them; the table below points into this
  // copy, never into out.
  ShellSettings result = out;
  const std::map<std::string, std::string*> strings = {
      {"platform", &result.platform},
      {"bannerADID", &result.bannerADID},
      {"regularADID", &result.regularADID},
      {"privacyPolicyUrl", &result.privacyPolicyUrl},
      {"messagingChannelUrl", &result.messagingChannelUrl},
      {"storePageUrl", &result.storePageUrl},
      {"makerPlatformUrl", &result.makerPlatformUrl},
      {"shareSubject", &result.shareSubject}};
  // Both helpers return false so that a caller can report and leave in one statement.
  const auto fail = [&error, &path](const std::string& key, const char* problem) {
    error = path + ": \"" + key + "\" " + problem;
    return false;
  };
  const auto unknown = [&error, &path](const std::string& key) {
    error = path + ": unknown setting \"" + key + "\"";
    return false;
  };
  for (const auto& [key, value] : doc.items()) {
    if (auto it = strings.find(key); it != strings.end()) {
      if (!value.is_string())
        return fail(key, "must be a string");
      *it->second = value.get<std::string>();
    } else if (key == "houseAdLoadSeconds") {
      // The kind is tested first because reading a non-number as a double would throw; 0 and 60
      // themselves are accepted.
      if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > 60)
        return fail(key, "must be a number from 0 to 60");
      result.houseAdLoadSeconds = value.get<double>();
    } else if (key == "cloud" || key == "payment" || key == "chat") {
      // Sections of the same file that the cloud, payment and chat clients read themselves.
      if (!value.is_object())
        return fail(key, "must be an object");
    } else {
      return unknown(key);
    }
  }
  if (result.platform != "Android" && result.platform != "iPhone") {
    error = path + ": \"platform\" must be \"Android\" or \"iPhone\"";
    return false;
  }
  out = result;
  return true;
}

}  // namespace quarzel
