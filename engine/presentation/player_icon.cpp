/*
 * Links a seat icon to its emoji: Start looks for an Emoji on the object or its children unless
 * one is already set, and a press on the added button opens that emoji's panel.
 */
#include "engine/presentation/player_icon.h"

#include "engine/presentation/emoji.h"
#include "platform/engine/button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"

namespace quarzel {

void PlayerIcon::Start() {
  if (playerEmoji.expired()) {
    if (auto* e = Object().GetComponentInChildren<Emoji>(true)) {
      playerEmoji = std::static_pointer_cast<Emoji>(e->shared_from_this());
    }
  }
}

void PlayerIcon::SetupEmojiButton() {
  // An expired reference means no button was set or it has since gone; only then is one added.
  if (!emojiButton.expired())
    return;
  if (Object().GetComponent<Image>() == nullptr) {
    // A button needs something to press: an invisible hit area over the icon.
    Object().AddComponent<Image>().color = Color{255, 255, 255, 1};
  }
  Button& button = Object().AddComponent<Button>();
  Listen(button.onClick, [this] { ClickOnButton(); });
  emojiButton = std::static_pointer_cast<Button>(button.shared_from_this());
}

void PlayerIcon::ClickOnButton() {
  if (auto emoji = playerEmoji.lock())
    emoji->ShowEmojiPanel();
}

}  // namespace quarzel
