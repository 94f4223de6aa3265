#pragma once

#include <string>

namespace quarzel {

// What the network manager needs from the app: the stored region and the screens it
// tells about the connection.
class NetworkShell {
 public:
  virtual ~NetworkShell() = default;
  virtual std::string StoredRegion() const = 0;
  virtual void StoreRegion(const std::string& region) = 0;
  virtual void ShowLoadingScreen() = 0;
  virtual void HideLoadingScreen() = 0;
  // The settings screen's region marks follow the stored region.
  virtual void RefreshRegionMarks() = 0;
  // The online match screen's notice of a lost connection.
  virtual void NotifyDisconnected() = 0;
};

}  // namespace quarzel
