#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/services/cloud/cloud_status.h"

namespace quarzel {

struct PushMessage {
  std::string messageId;
  std::string from;  // the topic it was sent to
  std::string title;
  std::string body;
  std::map<std::string, std::string> data;
};

// The device side of push messaging. Handlers get the service as the sender.
class PushService {
 public:
  using TokenHandler = std::function<void(const std::string& sender, const std::string& token)>;
  using MessageHandler = std::function<void(const std::string& sender, const PushMessage& message)>;
  using Done = std::function<void(CloudOutcome)>;
  virtual ~PushService() = default;
  // Registering the first handlers starts the device's registration with the service.
  virtual void AddHandlers(TokenHandler tokenReceived, MessageHandler messageReceived) = 0;
  virtual void Subscribe(const std::string& topic, Done done) = 0;
};

// A topic message sent through the server-side interface.
struct TopicMessage {
  std::string topic;
  std::string title;
  std::string body;
  std::map<std::string, std::string> data;
};

struct SendResult {
  CloudOutcome outcome;
  std::string messageId;
};

// Server-side messaging, present only where the deployment grants it to the device.
class ServerMessaging {
 public:
  using Done = std::function<void(SendResult)>;
  virtual ~ServerMessaging() = default;
  virtual void Send(const TopicMessage& message, Done done) = 0;
};

}  // namespace quarzel
