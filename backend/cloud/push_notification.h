#pragma once

#include <memory>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/services/cloud/push_service.h"

namespace quarzel {

// A component that can register for push events and subscribe the device to the
// new-room topic. Nothing calls InitializePushMessaging today; it does nothing on start.
class PushNotification : public Behaviour {
 public:
  static constexpr const char* kTopic = "/topics/NewRoom";

  // `push` must outlive the component (it is the cloud services' handle).
  explicit PushNotification(PushService* push) : push(push) {}

  void InitializePushMessaging();
  void OnTokenReceived(const std::string& sender, const std::string& token);
  void OnMessageReceived(const std::string& sender, const PushMessage& message);

  const std::string& LastSender() const { return lastSender; }

 private:
  PushService* push;
  std::string lastSender;
};

}  // namespace quarzel
