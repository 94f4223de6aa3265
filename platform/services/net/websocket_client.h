#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/net/net_context.h"
#include "platform/services/net/service_url.h"

namespace quarzel {

struct WebSocketOptions {
  std::chrono::milliseconds connectTimeout{10000};
  // Pings keep the connection alive; no answer within this time closes it.
  std::chrono::milliseconds idleTimeout{20000};
  std::size_t maxMessageBytes = std::size_t{64} * 1024;
};

// A text-frame WebSocket client (ws:// only to loopback, wss:// with certificate and
// host-name checks). Every callback is handed to `post` and runs on the caller's thread;
// none runs after the client is destroyed. One connection at a time: Connect again after
// the closed callback to reconnect.
class WebSocketClient {
 public:
  struct Handlers {
    std::function<void()> opened;
    std::function<void(std::string text)> message;
    // The connection could not be made or ended; `reason` is for logs.
    std::function<void(std::string reason)> closed;
  };

  WebSocketClient(NetContext& net, ServiceUrl url, std::string path, PostToOwner post,
                  WebSocketOptions options = {});
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  void Connect(Handlers handlers);
  // Queued until the connection is open; dropped when it closes.
  void Send(std::string text);
  void Close();
  bool Connected() const { return connected; }

  class Session;

 private:
  NetContext& net;
  ServiceUrl url;
  std::string path;
  PostToOwner post;
  WebSocketOptions options;
  std::shared_ptr<Handlers> handlers;
  std::shared_ptr<Session> session;
  bool connected = false;
};

}  // namespace quarzel
