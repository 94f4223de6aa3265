#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quarzel::server {

// Messages a peer takes only as fast as it reads them (a long list, a stream of updates):
// asked for the next one whenever everything sent before it has been written, so a reader
// that stops reading stops the feed instead of piling its messages up in memory.
class WebSocketFeed {
 public:
  virtual ~WebSocketFeed() = default;
  // On the peer's own thread: the next message, or nullopt when there is none now (the
  // feed's owner calls WakeFeed when there is).
  virtual std::optional<std::string> Next() = 0;
};

// One open WebSocket as a service sees it. Send, Close, SetFeed and WakeFeed may be called
// from any thread; they take effect in the order they were called.
class WebSocketPeer {
 public:
  virtual ~WebSocketPeer() = default;
  // Queues a message. Past the bound of bytes waiting for one peer, the peer is cut off:
  // it is not reading, and holding its messages would only cost the server memory.
  virtual void Send(std::string text) = 0;
  // Sends what is queued, then closes.
  virtual void Close() = 0;
  virtual const std::string& Address() const = 0;
  // The account whose session token came with the upgrade (`Authorization: Bearer …`), or
  // empty for an upgrade without one. A bad token is refused before the upgrade.
  virtual const std::string& Account() const = 0;
  // Messages of `feed` go out after everything sent before them, one at a time as the peer
  // reads; nullptr stops the feed.
  virtual void SetFeed(std::shared_ptr<WebSocketFeed> feed) = 0;
  // The feed has something new.
  virtual void WakeFeed() = 0;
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
  // The session whose token opened `peer` signed out: end what it had open.
  virtual void OnSignedOut(const std::shared_ptr<WebSocketPeer>& peer) { peer->Close(); }
  // The server is stopping: tell every peer and close it.
  virtual void OnShutdown() = 0;
};

}  // namespace quarzel::server
