#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/services/cloud/push_service.h"
#include "platform/services/fake/fake_cloud_control.h"

namespace quarzel {

// Device-side push in memory: subscriptions, and Deliver to raise the handlers.
class FakePush : public PushService {
 public:
  explicit FakePush(FakeCloudControl& control) : control(control) {}

  void AddHandlers(TokenHandler tokenReceived, MessageHandler messageReceived) override;
  void Subscribe(const std::string& topic, Done done) override;

  void GiveToken(const std::string& token);
  // A message from the service to this device, if it is subscribed to its topic.
  void Deliver(const PushMessage& message);

  std::set<std::string> topics;
  std::size_t HandlerCount() const { return tokenHandlers.size() + messageHandlers.size(); }

 private:
  FakeCloudControl& control;
  std::vector<TokenHandler> tokenHandlers;
  std::vector<MessageHandler> messageHandlers;
};

// Server-side sending that delivers to a FakePush.
class FakeServerMessaging : public ServerMessaging {
 public:
  FakeServerMessaging(FakeCloudControl& control, FakePush& push) : control(control), push(push) {}
  void Send(const TopicMessage& message, Done done) override;

  std::vector<TopicMessage> sent;

 private:
  FakeCloudControl& control;
  FakePush& push;
  int nextId = 0;
};

}  // namespace quarzel
