#pragma once

#include <memory>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/picture.h"

namespace quarzel {

class GameObject;
class Image;

// The emoji bubble under a seat icon and the panel the local player picks from.
class Emoji : public Behaviour {
 public:
  std::vector<PicturePtr> emojis;
  std::weak_ptr<GameObject> showEmojiPanel;
  std::weak_ptr<GameObject> emojiMsg;
  std::weak_ptr<GameObject> emojiToShow;
  bool show = true;
  // Online play sends the pick to the room instead of showing it here.
  std::function<void(int)> sendToRoom;

  void ShowEmojiPanel();
  void SelectedEmoji(int selectedEmoji);
  void ShowEmoji(int emoji);
  void CloseEmojiMsg();
};

}  // namespace quarzel
