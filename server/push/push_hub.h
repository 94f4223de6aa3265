#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "server/core/metrics.h"
#include "server/http/web_socket_service.h"

namespace quarzel::server {

// Topics and the devices subscribed to them. A device is its connection: nobody has signed
// it in, so what it registered and subscribed is bounded per connection and forgotten when
// the connection ends (a device that comes back sends its token and subscribes again).
// Messages reach the devices that are connected when they are sent.
class PushHub : public WebSocketService {
 public:
  static constexpr std::size_t maxTopicsPerDevice = 32;
  static constexpr std::size_t maxTopicNameBytes = 128;  // after "/topics/"
  static constexpr std::size_t maxDevices = 100000;
  static constexpr std::size_t maxPayloadBytes = 4096;

  explicit PushHub(Metrics& metrics);

  std::string Name() const override { return "push"; }
  void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) override;
  void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) override;
  void OnClose(const std::shared_ptr<WebSocketPeer>& peer) override;
  void OnShutdown() override;

  // Delivers a topic message to every connected subscriber; returns the message id and the
  // number of devices reached. Throws ApiError (400) for a malformed message.
  std::pair<std::string, int> SendToTopic(const nlohmann::json& message);
  static bool IsValidTopic(const std::string& topic);

 private:
  struct Device {
    std::set<std::string> topics;
    std::weak_ptr<WebSocketPeer> peer;
  };

  void Reply(const std::shared_ptr<WebSocketPeer>& peer, const nlohmann::json& message);
  void Error(const std::shared_ptr<WebSocketPeer>& peer, const std::string& code,
             const std::string& text);

  Metrics& metrics;
  std::mutex mutex;
  std::map<std::string, Device> devices;  // token → device
  std::map<const WebSocketPeer*, std::string> tokenOfPeer;
  std::map<const WebSocketPeer*, std::weak_ptr<WebSocketPeer>> peers;
};

}  // namespace quarzel::server
