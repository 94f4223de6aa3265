#pragma once

#include <memory>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/weak_ref.h"

namespace quarzel {

class Button;
class DynamicImage;
class Emoji;
class GameObject;
class Text;

// A seat icon on the table: name, picture, turn marker and emoji bubble.
class PlayerIcon : public Behaviour {
 public:
  std::string nickName;
  std::weak_ptr<DynamicImage> avatarImage;
  WeakRef<GameObject> timerImage;
  std::weak_ptr<Text> playerNameText;
  std::weak_ptr<Emoji> playerEmoji;
  std::weak_ptr<Button> emojiButton;

  // Adds a button to the icon that opens the emoji panel; a second call does nothing.
  void SetupEmojiButton();
  void ClickOnButton();

 protected:
  void Start() override;
};

}  // namespace quarzel
