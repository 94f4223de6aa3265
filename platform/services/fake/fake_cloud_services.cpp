#include "platform/services/fake/fake_cloud_services.h"

namespace quarzel {

FakeCloudServices::FakeCloudServices(FakePost post, bool withServerMessaging)
    : control(std::move(post)) {
  // Without this the pointer stays null, and DefaultServerMessaging returns null.
  if (withServerMessaging)
    serverMessaging = std::make_unique<FakeServerMessaging>(control, push);
}

void FakeCloudServices::CheckAndFixDependencies(std::function<void(DependencyCheck)> done) {
  ++checks;
  // `dependencies` is read when the completion runs, so a change made while the check is held is
  // still reported.
  control.Complete([this, done = std::move(done)] { done(dependencies); });
}

FileStoreService* FakeCloudServices::StorageForBucket(const std::string& address) {
  return address == bucket ? &files : nullptr;
}

}  // namespace quarzel
