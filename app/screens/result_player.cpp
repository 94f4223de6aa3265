/*
 * Writes a seat's picture, name and score into the objects of its row, skipping a part whose
 * object is gone.
 */
#include "app/screens/result_player.h"

#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

// Replaces the picture even with a null one, whereas SetEntry keeps the old. The avatar object
// must carry an Image and the name object a Text.
void ResultPlayer::SetPlayerResult(PicturePtr picture, const std::string& name,
                                   const std::string& score) {
  if (auto a = avatarImage.lock())
    a->GetComponent<Image>()->picture = std::move(picture);
  if (auto n = playerNameText.lock())
    n->GetComponent<Text>()->text = name;
  if (Text* s = Score())
    s->text = score;
}

void ResultPlayer::SetEntry(const std::string& name, PicturePtr picture) {
  if (auto n = playerNameText.lock())
    n->GetComponent<Text>()->text = name;
  if (auto a = avatarImage.lock(); a && picture)
    a->GetComponent<Image>()->picture = std::move(picture);
}

// The lock ends on return, so use the pointer at once and do not store it.
Text* ResultPlayer::Score() const {
  auto s = scoreText.lock();
  return s ? s->GetComponent<Text>() : nullptr;
}

}  // namespace quarzel
