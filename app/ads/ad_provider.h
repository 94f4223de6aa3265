#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

// One advertisement as the ads service delivers it.
struct AdCreative {
  Picture artwork;
  std::string headline;
  std::string detail;
};

// A mobile ads service. Loads complete later, on the main thread; an absent creative
// means the load failed (for instance an empty unit identifier).
class AdProvider {
 public:
  using Loaded = std::function<void(std::optional<AdCreative>)>;
  virtual ~AdProvider() = default;
  virtual void Initialize() = 0;
  virtual void LoadBanner(const std::string& unitId, Loaded done) = 0;
  virtual void LoadInterstitial(const std::string& unitId, Loaded done) = 0;
};

}  // namespace quarzel
