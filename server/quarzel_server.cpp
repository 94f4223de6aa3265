/*
 * Builds the server from its parts and takes it down again. The constructor creates the parts in
 * dependency order, since later ones are given references to earlier ones, then registers the
 * WebSocket paths and starts serving. Stop undoes this from the outside in: sign-out callback,
 * HTTP server, store.
 */
#include "server/quarzel_server.h"

#include <chrono>

#include "server/auth/secrets.h"
#include "server/core/logger.h"
#include "server/storage/store_factory.h"

namespace quarzel::server {

QuarzelServer::QuarzelServer(ServerConfig configIn) : config(std::move(configIn)) {
  Secrets::Initialize();
  store = StoreFactory::Open(config);
  auth = std::make_unique<AuthService>(*store, config, metrics);
  push = std::make_unique<PushHub>(metrics);
  rooms = std::make_unique<RoomService>(config.regions, metrics);
  chat = std::make_unique<ChatService>(*auth, *store, metrics);
  api = std::make_unique<ApiHandler>(*store, *auth, *push, metrics);
  http = std::make_unique<HttpServer>(config, *api, metrics);
  http->AddWebSocketService("/rooms", *rooms);
  http->AddWebSocketService("/push", *push);
  http->AddWebSocketService("/chat", *chat);
  // The callback holds a plain pointer to the HTTP server, so the subscription must end before
  // that server does; Stop resets it first.
  signOuts = auth->OnSignOut(
      [server = http.get()](const std::string& tokenHash) { server->EndWebSocketsOf(tokenHash); });
  store->DeleteExpiredSessions(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
  http->Start();
  Logger::Log("info", "started",
              {{"bind", config.bind},
               {"port", http->Port()},
               {"store", store->BackendName()},
               {"threads", config.threads},
               {"storeThreads", config.storeThreads},
               {"maxConnections", http->MaxConnections()},
               {"admin", !config.adminCredential.empty()}});
}

QuarzelServer::~QuarzelServer() {
  Stop();
}

void QuarzelServer::Stop() {
  // The destructor calls Stop again after an explicit one, when http is already null.
  if (stopped)
    return;
  stopped = true;
  signOuts.reset();
  http->Stop();
  http.reset();  // sessions go before the services they point at
  store->Close();
  Logger::Log("info", "stopped", {});
}

}  // namespace quarzel::server
