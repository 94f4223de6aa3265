/*
 * Builds asset paths on a root looked up at each call; an empty QUARZEL_ASSETS counts as unset.
 */
#include "app/assets_path.h"

#include <cstdlib>

namespace quarzel {

std::string AssetsPath() {
  if (const char* env = std::getenv("QUARZEL_ASSETS"); env != nullptr && *env != '\0')
    return env;
  return QUARZEL_ASSETS_DIR;
}

std::string AssetPath(const std::string& relative) {
  return AssetsPath() + "/" + relative;
}

}  // namespace quarzel
