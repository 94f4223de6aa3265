#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

class GameObject;
class Text;

// One row of a result panel.
class ResultPlayer {
 public:
  std::weak_ptr<GameObject> row;
  std::weak_ptr<GameObject> avatarImage;
  std::weak_ptr<GameObject> playerNameText;
  std::weak_ptr<GameObject> scoreText;
  std::weak_ptr<GameObject> winnerImage;

  void SetPlayerResult(PicturePtr picture, const std::string& name, const std::string& score);
  // The seat's name and, when one is given, its picture; the score stays.
  void SetEntry(const std::string& name, PicturePtr picture);
  Text* Score() const;
};

using ResultRows = std::array<ResultPlayer, 4>;

}  // namespace quarzel
