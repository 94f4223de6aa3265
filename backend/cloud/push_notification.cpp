#include "backend/cloud/push_notification.h"

namespace quarzel {

void PushNotification::InitializePushMessaging() {
  if (push == nullptr)
    return;
  std::weak_ptr<Behaviour> self = weak_from_this();
  push->AddHandlers(
      [this, self](const std::string& sender, const std::string& token) {
        if (!self.expired())
          OnTokenReceived(sender, token);
      },
      [this, self](const std::string& sender, const PushMessage& message) {
        if (!self.expired())
          OnMessageReceived(sender, message);
      });
  // Not waited for: a failed subscription only means no pushes arrive.
  push->Subscribe(kTopic, [](const CloudOutcome&) {});
}

void PushNotification::OnTokenReceived(const std::string& /*sender*/,
                                       const std::string& /*token*/) {
  // The token is neither stored nor sent anywhere.
}

void PushNotification::OnMessageReceived(const std::string& sender,
                                         const PushMessage& /*message*/) {
  lastSender = sender;
}

}  // namespace quarzel
