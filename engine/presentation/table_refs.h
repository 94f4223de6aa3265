#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/rules/domino.h"
#include "platform/engine/picture.h"
#include "platform/engine/weak_ref.h"

namespace quarzel {

class Animator;
class Button;
class Camera;
class GameObject;
class Image;
class PlayerIcon;
class Text;

// One seat of the table: its panel (child 0 the name label, child 1 the score text),
// its icon and its hand slots.
struct SeatView {
  std::weak_ptr<GameObject> panel;
  std::weak_ptr<Text> nameLabel;
  std::weak_ptr<Text> scoreText;
  WeakRef<PlayerIcon> icon;
  std::vector<WeakRef<GameObject>> slots;
};

// A board target: the button the person presses to place on an arm.
struct TargetView {
  WeakRef<GameObject> object;
  std::weak_ptr<Button> button;
  std::weak_ptr<Animator> animator;
  std::weak_ptr<Image> image;
  std::weak_ptr<Text> pointsLabel;
};

// Everything a match manager reaches on its table, built by the table builder.
struct TableRefs {
  WeakRef<GameObject> cameraObject;
  WeakRef<Camera> camera;
  WeakRef<GameObject> dominoGlobalParent;  // board tiles
  WeakRef<GameObject> dominoLocalParent;   // stock and hand tiles, fixed on screen
  std::weak_ptr<GameObject> dominoDeckPosition;
  std::weak_ptr<Text> stockCount;
  std::weak_ptr<GameObject> background;
  std::array<SeatView, 4> seats;
  std::array<WeakRef<GameObject>, rules::kDominoCount> tiles;
  WeakRef<GameObject> gamePlayButtons;
  std::vector<std::weak_ptr<Button>> tileButtons;
  std::weak_ptr<Button> cameraButton;
  std::weak_ptr<Image> cameraButtonImage;
  PicturePtr autoCameraSprite;
  PicturePtr manualCameraSprite;
  std::weak_ptr<GameObject> hud;
  // The board's centre reference point, position markers and targets (up, down, right, left).
  WeakRef<GameObject> centerReferencePoint;
  std::array<WeakRef<GameObject>, 4> markers;
  std::array<TargetView, 4> targets;
  // Short notices over the board: a step of play, the end of a round, points gained.
  std::weak_ptr<Text> notice;
  std::weak_ptr<Text> roundTitle;
  std::weak_ptr<Text> roundScores;
  std::weak_ptr<Text> pointsGain;
};

}  // namespace quarzel
