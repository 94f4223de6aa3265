/*
 * Carries a pick from the emoji panel to the bubble: the index goes to the room callback in a
 * joined room, or else straight to ShowEmoji. While a bubble is up, the show flag stops
 * ShowEmojiPanel from opening the panel; the timed close hides the bubble and lifts the flag.
 */
#include "engine/presentation/emoji.h"

#include "engine/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"

namespace quarzel {

void Emoji::ShowEmojiPanel() {
  if (!show)
    return;
  if (auto panel = showEmojiPanel.lock())
    panel->SetActive(true);
}

void Emoji::SelectedEmoji(int selectedEmoji) {
  // The panel closes before the range check, so an index outside the list simply dismisses it.
  if (auto panel = showEmojiPanel.lock())
    panel->SetActive(false);
  if (selectedEmoji < 0 || selectedEmoji >= static_cast<int>(emojis.size()))
    return;
  // A joined room with no callback set still shows the emoji locally.
  const GameManager* game = GameManager::Instance();
  if (game != nullptr && game->joinedRoom && sendToRoom) {
    sendToRoom(selectedEmoji);
  } else {
    ShowEmoji(selectedEmoji);
  }
}

void Emoji::ShowEmoji(int emoji) {
  if (emoji < 0 || emoji >= static_cast<int>(emojis.size()))
    return;
  show = false;
  if (auto image = emojiToShow.lock()) {
    if (auto* i = image->GetComponent<Image>())
      i->picture = emojis[static_cast<std::size_t>(emoji)];
  }
  if (auto bubble = emojiMsg.lock())
    bubble->SetActive(true);
  Invoke("CloseEmojiMsg", 2.0, [this] { CloseEmojiMsg(); });
}

void Emoji::CloseEmojiMsg() {
  show = true;
  if (auto bubble = emojiMsg.lock())
    bubble->SetActive(false);
}

}  // namespace quarzel
