#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/picture.h"

namespace quarzel::art {

inline constexpr int kEmojiSize = 128;

// The emoji panel's set; an emoji is named by its index, so the order is part of what
// devices send each other and must only ever grow at the end.
enum class EmojiFace {
  Smile,
  Laugh,
  Wink,
  Love,
  Cool,
  Surprised,
  Sad,
  Angry,
  Tongue,
  Sleepy,
  Neutral,
  StarStruck,
};
inline constexpr int kEmojiCount = 12;

std::string ToName(EmojiFace face);
std::optional<EmojiFace> EmojiFaceFromName(std::string_view name);
// The face at `index`, or Smile for an index outside the set.
EmojiFace EmojiFaceFromIndex(int index);

Picture EmojiPicture(EmojiFace face);
// All faces, index i being EmojiFace i.
std::vector<PicturePtr> EmojiSet();

}  // namespace quarzel::art
