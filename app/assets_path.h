#pragma once

#include <string>

namespace quarzel {

// The folder of shipped assets: $QUARZEL_ASSETS when set, else the source tree's.
std::string AssetsPath();
std::string AssetPath(const std::string& relative);

}  // namespace quarzel
