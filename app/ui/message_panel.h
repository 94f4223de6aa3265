#pragma once

#include <memory>
#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

class Behaviour;
class GameObject;
class Animator;

// A screen's message panel: an animated container with an icon and a text, shown with
// the "displayMessage" trigger and hidden with "hideMessage" after the screen's delay.
struct MessagePanelOptions {
  double hideAfter = 4.0;
  bool cancelsPendingHide = true;
  // Screens that show the banner hide it while a message is up.
  bool hidesBanner = true;
  bool hasIcon = true;
  // Height of the shown panel's centre above the screen's.
  float shownY = 430;
  // For overlays whose dialog reaches up to 480 with a close button in its corner: the
  // message shows above the dialog, never over the button.
  static constexpr float kAboveDialog = 568;
};

class MessagePanel {
 public:
  // Builds "MessagePanel" (with "Icon" and "Text") near the top of `screen`.
  void Build(GameObject& screen, MessagePanelOptions options);
  void Show(Behaviour& owner, bool error, const std::string& text);
  // A message with its own icon and hide delay (screens with several kinds of message).
  void Show(Behaviour& owner, PicturePtr icon, const std::string& text, double hideAfter);
  void Hide();
  bool IsShown() const;
  const std::string& CurrentText() const;

  MessagePanelOptions options;
  std::weak_ptr<GameObject> messageAnimatior;
  std::weak_ptr<GameObject> messageIcon;
  std::weak_ptr<GameObject> messageText;
  PicturePtr errorSprite;
  PicturePtr successSprite;

 private:
  Animator* GetAnimator() const;
  std::string shownText;
};

}  // namespace quarzel
