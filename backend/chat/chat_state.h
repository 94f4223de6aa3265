#pragma once

#include <string>

namespace quarzel {

// Where a chat client's connection stands.
enum class ChatState {
  Uninitialized,  // new, nothing tried yet
  ConnectingToFrontEnd,
  Authenticating,
  ConnectedToFrontEnd,
  Disconnecting,
  Disconnected,
};

std::string ToName(ChatState state);

}  // namespace quarzel
