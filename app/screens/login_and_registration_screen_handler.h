#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"
#include "backend/cloud/cloud_records.h"
#include "backend/cloud/cloud_results.h"
#include "platform/engine/picture.h"

namespace quarzel {

class Engine;
class GameObject;
class TextInput;

// The sign-in and registration overlay: checks the forms, signs in or registers through
// the cloud client, reads the player's record and picture, and hands the signed-in player
// to the main menu. It also receives every avatar result of the menu and the profile.
class LoginAndRegistrationScreenHandler : public ScreenHandler {
 public:
  // Repeats of one cloud step after an error before the player is told; the client
  // already waits longer before each repeat.
  static constexpr int kMaxCloudRepeats = 5;

  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnCloseButtonClick();
  void OnDisplayLoginPanelButtonClick();
  void OnDisplayRegistrationPanelButtonClick();
  void InputFieldValueChange();
  void OnLoginButtonClick();
  void OnSignupButtonClick();
  void OnPrivacyAndPolicyButtonClick();

  void OnLoginComplete(LoginResult result);
  void OnRegistrationComplete(RegisterResult result, const User& user);
  void OnWriteUserComplete(WriteUserResult result, const User& user);
  void OnGetMyProfileComplete(const User& user, ReadUserResult result);
  void OnUploadAvatarPictureComplete(AvatarResult result, PicturePtr picture, std::int32_t width,
                                     std::int32_t height);
  void OnGetAvatarPictureComplete(const PicturePtr& picture, AvatarResult result);

  void GetUserFromDatabase();
  // Uploads a new picture of the signed-in player and shows the cloud copy once stored.
  void UploadAvatar(PicturePtr picture, std::int32_t width, std::int32_t height);
  // Asks for the signed-in player's picture; the answer goes to the menu and the profile.
  void FetchAvatar();
  void ResetLoginInputFields();
  void ResetSignupInputFields();

  void DisplayErrorMessage(const std::string& text);
  void DisplaySuccessMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }

  std::weak_ptr<GameObject> LoginPanel;
  std::weak_ptr<GameObject> RegistrationPanel;
  std::weak_ptr<GameObject> emailLoginInputField;
  std::weak_ptr<GameObject> passwordLoginInputField;
  std::weak_ptr<GameObject> usernameRegistrationInputField;
  std::weak_ptr<GameObject> emailRegistrationInputField;
  std::weak_ptr<GameObject> passwordRegistrationInputField;
  std::weak_ptr<GameObject> confirmPasswordRegistrationInputField;
  PicturePtr defaultAvatarTexture;

 protected:
  void OnEnable() override;

 private:
  // Tells the player on whichever of the overlays or the menu is showing.
  void Report(const std::string& text);
  // Gives up a sign-in that cannot finish: the app stays signed out.
  void AbandonSignIn(const std::string& text);
  // Drops the account waiting for another name, signing the cloud out of it.
  void ForgetUnnamedAccount();
  void ShowBusy();
  void HideBusy();

  MessagePanel messages;
  // A sign-in or registration waiting for its record; answers that arrive after it ended
  // (given up, or a repeat that answers twice) change nothing.
  bool signingIn = false;
  // The account this overlay signed up whose record the server refused for its name
  // (another player's): it stays signed in until the player gives another name.
  std::string unnamedUid;
  std::string unnamedEmail;
  int recordReadRepeats = 0;
  int recordWriteRepeats = 0;
  int uploadRepeats = 0;
  int downloadRepeats = 0;
};

}  // namespace quarzel
