#pragma once

#include <string>
#include <vector>

#include "backend/chat/chat_state.h"

namespace quarzel {

// Who connects: the user id the game asks for and the cloud sign-in that proves it. The
// service chats under the account's own name, which may differ from the one asked for.
struct AuthenticationValues {
  std::string UserId;
  std::string Token;
};

// One connection to the chat service. Nothing is reported to the listener except from
// Service, which the owner calls once per frame; nothing after the client is destroyed.
class ChatClient {
 public:
  virtual ~ChatClient() = default;
  // Starts connecting; false when the attempt could not even start.
  virtual bool Connect(const std::string& appId, const std::string& appVersion,
                       const AuthenticationValues& authValues) = 0;
  // Sends what is queued and reports what arrived.
  virtual void Service() = 0;
  virtual void Disconnect() = 0;
  virtual bool Subscribe(const std::vector<std::string>& channels) = 0;
  virtual bool PublishMessage(const std::string& channelName, const std::string& message) = 0;
  virtual bool SendPrivateMessage(const std::string& target, const std::string& message) = 0;
  virtual ChatState State() const = 0;
  // The name the service admitted this connection under; empty until connected.
  virtual const std::string& UserId() const = 0;
};

}  // namespace quarzel
