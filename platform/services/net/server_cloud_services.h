#pragma once

#include <map>
#include <memory>

#include "platform/services/cloud/cloud_services.h"
#include "platform/services/net/cloud_settings.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/net_context.h"
#include "platform/services/net/server_auth.h"
#include "platform/services/net/server_database.h"
#include "platform/services/net/server_file_store.h"
#include "platform/services/net/server_messaging_client.h"
#include "platform/services/net/server_push.h"

namespace quarzel {

// The cloud services of a quarzel-server deployment. Nothing connects before the check;
// the check validates the settings and loads the TLS trust anchors, and only then are
// the handles made.
class ServerCloudServices : public CloudServices {
 public:
  ServerCloudServices(CloudSettingsLoad settings, PostToOwner post);
  ~ServerCloudServices() override;

  void CheckAndFixDependencies(std::function<void(DependencyCheck)> done) override;
  void SetAnalyticsCollectionEnabled(bool enabled) override { analyticsEnabled = enabled; }
  PushService* Messaging() override { return push.get(); }
  AuthService* DefaultAuth() override { return auth.get(); }
  DatabaseService* DatabaseRoot() override { return database.get(); }
  FileStoreService* StorageForBucket(const std::string& bucket) override;
  ServerMessaging* DefaultServerMessaging() override { return messaging.get(); }
  std::string StorageBucket() const override { return settings.Bucket(); }

  bool AnalyticsCollectionEnabled() const { return analyticsEnabled; }
  // The signed-in account's session token, for a service that checks it over its own
  // connection (chat); empty while nobody is signed in. Main thread only.
  std::string SessionToken() const { return session->token; }

 private:
  DependencyCheck Check();

  CloudSettings settings;
  std::string settingsError;
  PostToOwner post;
  std::unique_ptr<NetContext> net;
  std::shared_ptr<ServerSession> session = std::make_shared<ServerSession>();
  std::unique_ptr<HttpClient> http;
  std::unique_ptr<ServerAuth> auth;
  std::unique_ptr<ServerDatabase> database;
  std::map<std::string, std::unique_ptr<ServerFileStore>> stores;
  std::unique_ptr<ServerPush> push;
  std::unique_ptr<ServerMessagingClient> messaging;
  bool analyticsEnabled = false;
};

}  // namespace quarzel
