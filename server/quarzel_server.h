#pragma once

#include <memory>

#include "server/auth/auth_service.h"
#include "server/chat/chat_service.h"
#include "server/core/metrics.h"
#include "server/core/server_config.h"
#include "server/http/api_handler.h"
#include "server/http/http_server.h"
#include "server/push/push_hub.h"
#include "server/rooms/room_service.h"
#include "server/storage/store.h"

namespace quarzel::server {

// The whole server in one object: open the store, serve, stop. Tests run it in-process.
class QuarzelServer {
 public:
  // Opens the store and binds the port; throws StoreError or std::runtime_error.
  explicit QuarzelServer(ServerConfig config);
  ~QuarzelServer();

  std::uint16_t Port() const { return http->Port(); }
  // Connections open now, HTTP and WebSocket.
  std::size_t OpenConnections() const { return http->OpenConnections(); }
  Store& Storage() { return *store; }
  // Requests being answered right now.
  int RequestsInFlight() { return http->InFlight(); }
  // Graceful: in-flight requests finish, WebSocket peers are told, the store is closed.
  void Stop();

 private:
  ServerConfig config;
  Metrics metrics;
  std::unique_ptr<Store> store;
  std::unique_ptr<AuthService> auth;
  std::unique_ptr<PushHub> push;
  std::unique_ptr<RoomService> rooms;
  std::unique_ptr<ChatService> chat;
  std::unique_ptr<ApiHandler> api;
  std::unique_ptr<HttpServer> http;
  // Ends the WebSockets a session opened when it signs out; dropped before the server goes.
  std::unique_ptr<AuthService::Subscription> signOuts;
  bool stopped = false;
};

}  // namespace quarzel::server
