#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/cloud/auth_service.h"
#include "platform/services/cloud/database_service.h"
#include "platform/services/cloud/file_store_service.h"
#include "platform/services/cloud/push_service.h"

namespace quarzel {

// Result of the device-side prerequisite check, stored and logged by name.
enum class DependencyStatus {
  Available,
  UnavailableInvalid,  // the deployment settings are unusable
  UnavailableMissing,  // something the services need is missing on this device
  UnavailableOther,
};

std::string ToName(DependencyStatus status);
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name);

struct DependencyCheck {
  DependencyStatus status = DependencyStatus::Available;
  std::string detail;  // why not available; never a secret
};

// The hosted cloud services of one deployment. The handles are valid only after the
// check reported Available, and live as long as this object.
class CloudServices {
 public:
  virtual ~CloudServices() = default;
  // Checks what the services need on this device, fixing what it can; `done` runs once.
  virtual void CheckAndFixDependencies(std::function<void(DependencyCheck)> done) = 0;
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual PushService* Messaging() = 0;
  virtual AuthService* DefaultAuth() = 0;
  virtual DatabaseService* DatabaseRoot() = 0;
  // The file store below the bucket address; null when the address is not usable.
  virtual FileStoreService* StorageForBucket(const std::string& bucket) = 0;
  // Null unless the deployment grants server-side messaging to the device.
  virtual ServerMessaging* DefaultServerMessaging() = 0;
  // The bucket address of the deployment settings.
  virtual std::string StorageBucket() const = 0;
};

}  // namespace quarzel
