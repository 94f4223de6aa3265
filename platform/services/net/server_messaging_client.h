#pragma once

#include <string>

#include "platform/services/cloud/push_service.h"
#include "platform/services/net/http_client.h"

namespace quarzel {

// Server-side push sending (POST /push/send) with the deployment's admin credential.
class ServerMessagingClient : public ServerMessaging {
 public:
  ServerMessagingClient(HttpClient& http, std::string adminCredential,
                        std::chrono::milliseconds timeout);
  void Send(const TopicMessage& message, Done done) override;

 private:
  HttpClient& http;
  std::string adminCredential;
  std::chrono::milliseconds timeout;
};

}  // namespace quarzel
