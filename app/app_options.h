#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarzel {

struct AppOptions {
  bool headless = false;
  std::string script;
  std::string screenshot;
  double screenshotAfter = 1.0;
  std::optional<std::uint64_t> seed;
  int windowHeight = 960;
  // Opens straight onto an offline match against the computer with this many seats.
  int match = 0;
  std::string theme;  // "Light" / "Dark" for this run only
  int style = 0;      // 1 / 2 for this run only
  // Deployment settings file of the shell (ad units, outward links); empty keeps defaults.
  std::string deployment;
};

}  // namespace quarzel
