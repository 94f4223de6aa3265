/*
 * Declares the callbacks through which a chat client hands connection changes, messages and
 * service errors to its owner.
 */
#pragma once

#include <string>
#include <vector>

#include "backend/chat/chat_state.h"

namespace quarzel {

// ChatManager only logs Info; it also shows Warning whole and Error without its leading code.
enum class DebugLevel { Error, Warning, Info };

// What a chat client reports. Every call runs on the main thread, inside ChatClient::Service.
class ChatClientListener {
 public:
  virtual ~ChatClientListener() = default;
  virtual void DebugReturn(DebugLevel level, const std::string& message) = 0;
  virtual void OnDisconnected() = 0;
  virtual void OnConnected() = 0;
  // WebSocketChatClient also raises this straight from Connect and Disconnect, so a listener can
  // be re-entered during its own call to them.
  virtual void OnChatStateChange(ChatState state) = 0;
  // The two lists run in parallel: senders[i] wrote messages[i].
  virtual void OnGetMessages(const std::string& channelName,
                             const std::vector<std::string>& senders,
                             const std::vector<std::string>& messages) = 0;
  // The sender may be the player; ChatManager compares it with its own name before raising the
  // indicator.
  virtual void OnPrivateMessage(const std::string& sender, const std::string& message,
                                const std::string& channelName) = 0;
  virtual void OnSubscribed(const std::vector<std::string>& channels,
                            const std::vector<bool>& results) = 0;
  virtual void OnUnsubscribed(const std::vector<std::string>& channels) = 0;
  virtual void OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                              const std::string& message) = 0;
  virtual void OnUserSubscribed(const std::string& channel, const std::string& user) = 0;
  virtual void OnUserUnsubscribed(const std::string& channel, const std::string& user) = 0;
};

}  // namespace quarzel
