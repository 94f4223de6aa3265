#pragma once

#include <memory>
#include <string>

namespace quarzel::server {

// One open WebSocket as a service sees it. Send and Close may be called from any thread.
class WebSocketPeer {
 public:
  virtual ~WebSocketPeer() = default;
  virtual void Send(std::string text) = 0;
  // Sends what is queued, then closes.
  virtual void Close() = 0;
  virtual const std::string& Address() const = 0;
  // The account whose session token came with the upgrade (`Authorization: Bearer …`), or
  // empty for an upgrade without one. A bad token is refused before the upgrade.
  virtual const std::string& Account() const = 0;
};

// A service reached over WebSocket. Calls for one peer never overlap; calls for different
// peers may run at the same time.
class WebSocketService {
 public:
  virtual ~WebSocketService() = default;
  virtual std::string Name() const = 0;
  // `query` is the text after '?' in the upgrade request, possibly empty.
  virtual void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) = 0;
  virtual void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) = 0;
  virtual void OnClose(const std::shared_ptr<WebSocketPeer>& peer) = 0;
  // The server is stopping: tell every peer and close it.
  virtual void OnShutdown() = 0;
};

}  // namespace quarzel::server
