#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "backend/chat/chat_client.h"
#include "backend/chat/chat_client_listener.h"
#include "platform/services/net/net_context.h"
#include "platform/services/net/service_url.h"
#include "platform/services/net/websocket_client.h"

namespace quarzel {

// The chat service of quarzel-server over its /chat WebSocket. What the socket reports
// waits in an inbox until Service hands it to the listener on the caller's thread.
class WebSocketChatClient : public ChatClient {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{5000};
  static constexpr std::chrono::milliseconds kIdleTimeout{20000};
  static constexpr std::size_t kMaxMessageBytes = std::size_t{64} * 1024;

  // `net` outlives the client. `arrived`, when given, is called on the socket's thread
  // after something lands in the inbox, so an owner asleep between frames can wake and
  // call Service; it is never called once the client is destroyed.
  WebSocketChatClient(NetContext& net, ServiceUrl serverUrl, ChatClientListener& listener,
                      std::function<void()> arrived = {});
  ~WebSocketChatClient() override;

  bool Connect(const std::string& appId, const std::string& appVersion,
               const AuthenticationValues& authValues) override;
  void Service() override;
  void Disconnect() override;
  bool Subscribe(const std::vector<std::string>& channels) override;
  bool PublishMessage(const std::string& channelName, const std::string& message) override;
  bool SendPrivateMessage(const std::string& target, const std::string& message) override;
  ChatState State() const override { return state; }
  const std::string& UserId() const override { return userId; }

 private:
  struct Inbox {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    // The owner's wake-up; cleared when the client goes, as the socket's thread may still
    // report after that and the owner may be gone.
    std::function<void()> arrived;
  };

  void OnText(const std::string& text);
  void OnClosed(const std::string& reason);
  void ChangeState(ChatState next);
  bool Connected() const { return state == ChatState::ConnectedToFrontEnd; }

  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  WebSocketClient socket;
  ChatClientListener& listener;
  ChatState state = ChatState::Uninitialized;
  std::string userId;
};

}  // namespace quarzel
