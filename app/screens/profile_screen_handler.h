#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"
#include "app/ui/profile_card.h"
#include "backend/cloud/cloud_records.h"
#include "platform/engine/picture.h"

namespace quarzel {

class Engine;
class GameObject;
struct ImagePick;

// The player's own profile: the figures from the stored cache or the cloud record, the
// picture with its enlarged view and its change through the gallery picker, sign-out.
class ProfileScreenHandler : public ScreenHandler {
 public:
  static constexpr const char* kPickerTitle = "Select Avatar";
  static constexpr const char* kPickerFilter = "image/*";

  ~ProfileScreenHandler() override;
  static GameObject& Build(Engine& engine, GameObject& canvas);

  void SetProfileFromCache();
  void SetUserProfileFromBackend(const User& user);
  void OnCloseButtonClick();
  void OnLogoutButtonClick();
  // The device side of a sign-out: the four profile keys emptied and the default pictures.
  void ForgetPlayer();
  void OnAvatarButtonClick();
  void OnCloseAvatarPanelButtonClick();
  void OnUploadAvatarPictureButtonClick();
  void OnImageSelected(const std::string& path);

  // Both profile pictures.
  void SetPicture(const PicturePtr& picture);
  PicturePtr CurrentPicture() const { return card.Picture(); }
  const ui::ProfileCard& Card() const { return card; }

  void DisplayErrorMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }

  PicturePtr defaultAvatarTexture;

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  // Carries picker answers from the device's thread to the engine's main-thread queue for
  // as long as this handler lives.
  struct PickGate {
    std::mutex mutex;
    Engine* engine = nullptr;
  };
  void OnPickerAnswer(const ImagePick& pick);
  void CloseGate();

  ui::ProfileCard card;
  MessagePanel messages;
  std::shared_ptr<PickGate> gate = std::make_shared<PickGate>();
};

}  // namespace quarzel
