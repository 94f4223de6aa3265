/*
 * Validates the cloud settings and builds the services on one NetContext, one main HttpClient and
 * one shared session. Check does the work in order: addresses, trust anchors, then handles, so the
 * accessors give null until it has passed once. StorageForBucket adds file stores later, on
 * demand, each with a client of its own.
 */
#include "platform/services/net/server_cloud_services.h"

#include <iostream>

#include "platform/services/net/session_file.h"

namespace quarzel {
namespace {

// The server refuses shorter admin credentials, so sending one would only fail later.
constexpr std::size_t kMinAdminCredential = 16;

}  // namespace

ServerCloudServices::ServerCloudServices(CloudSettingsLoad load, PostToOwner post)
    : settings(std::move(load.settings)),
      settingsError(std::move(load.error)),
      post(std::move(post)) {}

ServerCloudServices::~ServerCloudServices() {
  // The clients must go before the thread their completions come from.
  messaging.reset();
  push.reset();
  stores.clear();
  // The database and auth objects hold references to `http`, so they go before it.
  database.reset();
  auth.reset();
  http.reset();
  net.reset();
}

// Can be called again: problems are returned before any handle is made, and what already exists is
// kept.
DependencyCheck ServerCloudServices::Check() {
  if (!settingsError.empty())
    return {DependencyStatus::UnavailableInvalid, settingsError};
  const ServiceUrlParse server = ParseServiceUrl(settings.serverUrl);
  if (!server.url)
    return {DependencyStatus::UnavailableInvalid, "server address: " + server.error};
  const ServiceUrlParse bucket = ParseServiceUrl(settings.Bucket());
  if (!bucket.url)
    return {DependencyStatus::UnavailableInvalid, "storage bucket: " + bucket.error};
  // File stores send the same session token, so a bucket on another origin would receive it.
  if (!bucket.url->SameOrigin(*server.url))
    return {DependencyStatus::UnavailableInvalid,
            "the storage bucket must be on the cloud server (" + server.url->ToText() +
                "), since it is reached with the same sign-in"};
  if (!net)
    net = std::make_unique<NetContext>(NetContextOptions{settings.caFile});
  // TlsError() triggers the loading of the trust anchors, so a plain http server skips that cost.
  if (server.url->secure && !net->TlsError().empty())
    return {DependencyStatus::UnavailableMissing, net->TlsError()};
  // `http` doubles as the mark that set-up is done. A repeated check leaves the handles alone, so
  // pointers already given out stay valid.
  if (!http) {
    http = std::make_unique<HttpClient>(*net, *server.url, post);
    auto keep = std::make_shared<SessionFile>(settings.sessionFile, settings.serverUrl);
    std::string problem;
    ServerSession kept = keep->Load(problem);
    if (!problem.empty())
      std::cerr << "cloud: " << problem << "\n";
    session->uid = std::move(kept.uid);
    session->token = std::move(kept.token);
    // The callback shares ownership of the SessionFile, which therefore lives as long as the
    // session can report a change. A failed write is just logged and the sign-in stays in effect.
    session->changed = [keep](const ServerSession& now) {
      std::string failed;
      if (!keep->Store(now, failed))
        std::cerr << "cloud: " << failed << "\n";
    };
    auth = std::make_unique<ServerAuth>(*http, session, settings.requestTimeout);
    database = std::make_unique<ServerDatabase>(*http, session, settings.requestTimeout);
    push = std::make_unique<ServerPush>(*net, *server.url, post);
    if (settings.adminCredential.size() >= kMinAdminCredential) {
      messaging = std::make_unique<ServerMessagingClient>(*http, settings.adminCredential,
                                                          settings.requestTimeout);
    } else if (!settings.adminCredential.empty()) {
      std::cerr << "cloud: the admin credential is shorter than " << kMinAdminCredential
                << " characters; server-side messaging stays off\n";
    }
  }
  return {};
}

void ServerCloudServices::CheckAndFixDependencies(std::function<void(DependencyCheck)> done) {
  // The check itself runs here and blocks the caller while trust anchors load; only the result
  // goes through `post`.
  DependencyCheck result = Check();
  post([done = std::move(done), result = std::move(result)] { done(result); });
}

// Gives null before a successful check, and for a bucket that does not parse or lies on another
// origin. The map owns the store, so the pointer is valid until this object is destroyed.
FileStoreService* ServerCloudServices::StorageForBucket(const std::string& bucket) {
  if (!http)
    return nullptr;
  // The key is the bucket text as given, so two spellings of one address get separate stores.
  const auto found = stores.find(bucket);
  if (found != stores.end())
    return found->second.get();
  const ServiceUrlParse parsed = ParseServiceUrl(bucket);
  if (!parsed.url || !parsed.url->SameOrigin(http->Url()))
    return nullptr;
  // A separate client is needed because request targets are relative to a client's base path, and
  // the bucket's path can differ from the server's.
  auto client = std::make_unique<HttpClient>(*net, *parsed.url, post);
  auto store = std::make_unique<ServerFileStore>(std::move(client), session, settings.fileTimeout);
  FileStoreService* result = store.get();
  stores.emplace(bucket, std::move(store));
  return result;
}

}  // namespace quarzel
