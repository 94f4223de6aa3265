/*
 * Bundles the in-memory doubles behind the CloudServices interface. They all refer to the same
 * FakeCloudControl, so one request log, one list of failures and one hold switch cover the whole
 * deployment. The accessors hand out pointers to members, so this object must outlive their users
 * and any completion still waiting.
 */
#pragma once

#include <memory>

#include "platform/services/cloud/cloud_services.h"
#include "platform/services/fake/fake_auth.h"
#include "platform/services/fake/fake_cloud_control.h"
#include "platform/services/fake/fake_database.h"
#include "platform/services/fake/fake_file_store.h"
#include "platform/services/fake/fake_push.h"

namespace quarzel {

// All doubles of one deployment. `dependencies` is what the check reports;
// withServerMessaging decides whether the device gets a server-side messaging handle.
class FakeCloudServices : public CloudServices {
 public:
  explicit FakeCloudServices(FakePost post, bool withServerMessaging = false);

  void CheckAndFixDependencies(std::function<void(DependencyCheck)> done) override;
  void SetAnalyticsCollectionEnabled(bool enabled) override { analyticsEnabled = enabled; }
  PushService* Messaging() override { return &push; }
  AuthService* DefaultAuth() override { return &auth; }
  DatabaseService* DatabaseRoot() override { return &database; }
  FileStoreService* StorageForBucket(const std::string& bucket) override;
  ServerMessaging* DefaultServerMessaging() override { return serverMessaging.get(); }
  std::string StorageBucket() const override { return bucket; }

  // Must stay above the doubles: members are built in declaration order, and each double is given
  // a reference to this one.
  FakeCloudControl control;
  FakeAuth auth{control};
  FakeDatabase database{control};
  FakeFileStore files{control};
  FakePush push{control};
  std::unique_ptr<FakeServerMessaging> serverMessaging;
  DependencyCheck dependencies;
  std::string bucket = "fake://bucket";
  bool analyticsEnabled = false;
  int checks = 0;
};

}  // namespace quarzel
