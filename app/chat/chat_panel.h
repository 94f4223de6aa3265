#pragma once

#include <memory>
#include <string>

#include "platform/engine/behaviour.h"

namespace quarzel {

class GameObject;
class ChatManager;
class MessageShowComponent;
struct Messages;

// The chat panel on the main menu: the message list (scrolling, newest at the bottom), the
// private-target and message inputs, the public and private send buttons and a status line.
class ChatPanel : public Behaviour {
 public:
  static constexpr int kMessageLimit = 500;
  static constexpr int kNameLimit = 64;

  // Builds the panel under `menu`, inactive, bound to `chat`; its root is "ChatPanel".
  static GameObject& Build(GameObject& menu, ChatManager& chat);
  // One message row sized for its text, under `parent`.
  static MessageShowComponent& MakeRow(GameObject& parent, const Messages& shown);

  void Close();
  // Empties the private target, so the public send works again.
  void ClearTarget();

  std::weak_ptr<GameObject> status;

 protected:
  void OnEnable() override;
  void Update() override;
  // The status follows the chat service's answers, which bring frames of their own.
  bool NeedsFrames() const override { return false; }

 private:
  std::string StatusText() const;
};

}  // namespace quarzel
