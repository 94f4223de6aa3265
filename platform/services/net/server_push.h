#pragma once

#include <boost/asio/steady_timer.hpp>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/cloud/push_service.h"
#include "platform/services/net/websocket_client.h"

namespace quarzel {

// Push messaging over quarzel-server's /push WebSocket. The device registers once per
// run and keeps its token across reconnects. The server forgets a connection's topics when
// it ends, so the topics it confirmed are sent again each time the device is registered
// anew. Reconnects are bounded; after that, subscriptions fail at once.
class ServerPush : public PushService {
 public:
  static constexpr int kMaxReconnectAttempts = 10;
  static constexpr std::chrono::milliseconds kReconnectDelay{3000};
  static constexpr const char* kSender = "quarzel-push";

  ServerPush(NetContext& net, ServiceUrl url, PostToOwner post);
  ~ServerPush() override;

  void AddHandlers(TokenHandler tokenReceived, MessageHandler messageReceived) override;
  void Subscribe(const std::string& topic, Done done) override;

  bool Registered() const { return !token.empty() && socket.Connected(); }
  // The topics the server has confirmed, in the order first confirmed.
  const std::vector<std::string>& Topics() const { return confirmed; }

 private:
  struct PendingSubscribe {
    std::string topic;
    Done done;  // empty when a confirmed topic is being renewed
  };

  void Connect();
  void OnOpened();
  void OnText(const std::string& text);
  void OnClosed(const std::string& reason);
  void SendSubscribe(PendingSubscribe pending);
  void Answered(const std::string& error);
  void FailAll(const std::string& why);

  NetContext& net;
  PostToOwner post;
  WebSocketClient socket;
  std::shared_ptr<bool> alive;
  std::vector<TokenHandler> tokenHandlers;
  std::vector<MessageHandler> messageHandlers;
  std::deque<PendingSubscribe> waiting;  // until the device is registered
  std::deque<PendingSubscribe> sent;     // answered in order
  std::vector<std::string> confirmed;
  std::string token;
  bool started = false;
  bool connecting = false;
  int failedAttempts = 0;
  bool gaveUp = false;
  std::string lastError;
};

}  // namespace quarzel
