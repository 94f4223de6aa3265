/*
 * Turns a connection state into its enumerator's name as text.
 */
#include "backend/chat/chat_state.h"

namespace quarzel {

std::string ToName(ChatState state) {
  switch (state) {
    case ChatState::Uninitialized:
      return "Uninitialized";
    case ChatState::ConnectingToFrontEnd:
      return "ConnectingToFrontEnd";
    case ChatState::Authenticating:
      return "Authenticating";
    case ChatState::ConnectedToFrontEnd:
      return "ConnectedToFrontEnd";
    case ChatState::Disconnecting:
      return "Disconnecting";
    case ChatState::Disconnected:
      return "Disconnected";
  }
  // Reached only by a value outside the enumerators; having no default case lets compilers warn
  // when a new state is not handled.
  return "Uninitialized";
}

}  // namespace quarzel
