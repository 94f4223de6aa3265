/*
 * Builds the player's profile overlay and handles changing the picture and signing out. The
 * figures come either from the preferences or from a backend record, which is also written back to
 * the preferences for the next cached display. A picture change runs from the device's chooser
 * through a shared gate onto the engine's queue, and from there to OnPickerAnswer and
 * OnImageSelected, which show the picture and pass it on for upload. The gate guards the engine
 * pointer with a mutex, so an answer arriving after the screen has closed it is dropped.
 */
#include "app/screens/profile_screen_handler.h"

#include <utility>

#include "app/ads/ads_manager.h"
#include "app/avatar_file.h"
#include "app/game_screen.h"
#include "app/preference_manager.h"
#include "app/screens/login_and_registration_screen_handler.h"
#include "app/screens/main_screen_handler.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "backend/cloud/backend_manager.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/services/cloud/auth_service.h"
#include "platform/services/device_services.h"

namespace quarzel {

ProfileScreenHandler::~ProfileScreenHandler() {
  // Covers a handler that is freed without OnDestroy having run. Closing twice does no harm, as
  // the second call only writes null again.
  CloseGate();
}

void ProfileScreenHandler::OnDestroy() {
  CloseGate();
}

void ProfileScreenHandler::CloseGate() {
  // The chooser's callback holds this same mutex while it posts. Once this method returns, no
  // callback is still using the engine pointer, and later ones find null and stop.
  std::lock_guard lock(gate->mutex);
  gate->engine = nullptr;
}

GameObject& ProfileScreenHandler::Build(Engine& engine, GameObject& canvas) {
  using Self = ProfileScreenHandler;
  GameObject& root = ui::ScreenRoot(canvas, "ProfileScreen", true);
  auto& h = root.AddComponent<ProfileScreenHandler>();
  {
    // Opens the gate: until the engine is set here, a chooser's answer would be dropped.
    std::lock_guard lock(h.gate->mutex);
    h.gate->engine = &engine;
  }
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0.5F, 0.5F, 1};
  anim.EndingValue = {1, 1, 1};
  h.defaultAvatarTexture = ui::DefaultAvatar();

  GameObject& panel = ui::Panel(root, "Panel", {0, 0}, {640, 960});
  ui::ProfileCardOptions options;
  options.pictureAt = {0, 290};
  options.pictureSide = 230;
  options.figuresTop = 115;
  h.card = ui::BuildProfileCard(panel, root, options);
  // Gives the card something to show until SetPicture brings the player's own picture.
  h.card.SetPicture(h.defaultAvatarTexture);
  Bind<Self>(*h.card.AvatarButton(), h, [](Self& s) { s.OnAvatarButtonClick(); });
  Bind<Self>(*h.card.CloseAvatarPanelButton(), h,
             [](Self& s) { s.OnCloseAvatarPanelButtonClick(); });

  Bind<Self>(ui::AddButton(panel, "UploadAvatarPictureButton", "Change picture", {0, -195},
                           {420, 96}, ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Person)),
             h, [](Self& s) { s.OnUploadAvatarPictureButtonClick(); });
  Bind<Self>(ui::AddButton(panel, "LogoutButton", "Sign out", {0, -320}, {420, 96},
                           ui::ButtonStyle::Danger, ui::IconPicture(ui::Icon::Power)),
             h, [](Self& s) { s.OnLogoutButtonClick(); });
  Bind<Self>(ui::AddButton(panel, "CloseButton", "", {265, 425}, {80, 80}, ui::ButtonStyle::Icon,
                           ui::IconPicture(ui::Icon::Close)),
             h, [](Self& s) { s.OnCloseButtonClick(); });

  MessagePanelOptions messageOptions;
  messageOptions.hidesBanner = false;  // the banner is off on this overlay
  messageOptions.shownY = MessagePanelOptions::kAboveDialog;
  h.messages.Build(root, messageOptions);
  // The enlarged picture covers the message panel built after it; keep it on top.
  if (GameObject* big = root.Find("AvatarPicturePanel"))
    big->SetAsLastSibling();
  return root;
}

void ProfileScreenHandler::OnEnable() {
  // An enlarged picture left open on an earlier visit would otherwise cover the profile.
  card.HideEnlargedPicture();
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
}

// Needs no backend. After ForgetPlayer it shows an empty name and email and zero games and wins.
void ProfileScreenHandler::SetProfileFromCache() {
  card.SetFigures(ui::ProfileFigures{PreferenceManager::Username(), PreferenceManager::Email(),
                                     PreferenceManager::TotalGamesPlayed(),
                                     PreferenceManager::Wins()});
}

// Updates the card and the cache together: a record with 12 games and 7 wins is shown now, and
// SetProfileFromCache gives the same 12 and 7 later.
void ProfileScreenHandler::SetUserProfileFromBackend(const User& user) {
  card.SetFigures(ui::ProfileFigures{user.username, user.email, user.totalGamesPlayed, user.wins});
  PreferenceManager::Username(user.username);
  PreferenceManager::Email(user.email);
  PreferenceManager::TotalGamesPlayed(user.totalGamesPlayed);
  PreferenceManager::Wins(user.wins);
}

void ProfileScreenHandler::SetPicture(const PicturePtr& picture) {
  card.SetPicture(picture);
}

void ProfileScreenHandler::OnCloseButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

void ProfileScreenHandler::OnLogoutButtonClick() {
  // The sign-out is skipped when there is no backend or auth service, but the local data is
  // cleared either way.
  if (BackendManager* backend = BackendManager::Instance(); backend && backend->auth)
    backend->auth->SignOut();
  ForgetPlayer();
  Hide(GameScreens::ProfileScreen);
  Overlay(GameScreens::LoginAndRegistrationScreen);
  // Refreshed after ForgetPlayer, so whatever the main screen reads from the preferences is
  // already the signed-out state.
  if (auto* main = Ui()->Handler<MainScreenHandler>(GameScreens::MainScreen))
    main->SetHUD();
  ButtonSound();
}

// Resets the four cached profile values and puts the default picture on both this card and the
// main screen. Other preferences, such as the winning points, are left alone.
void ProfileScreenHandler::ForgetPlayer() {
  PreferenceManager::Username("");
  PreferenceManager::Email("");
  PreferenceManager::TotalGamesPlayed(0);
  PreferenceManager::Wins(0);
  SetPicture(defaultAvatarTexture);
  if (auto* main = Ui()->Handler<MainScreenHandler>(GameScreens::MainScreen))
    main->SetAvatar(defaultAvatarTexture);
}

void ProfileScreenHandler::OnAvatarButtonClick() {
  card.OpenEnlargedPicture();
}

void ProfileScreenHandler::OnCloseAvatarPanelButtonClick() {
  card.CloseEnlargedPicture();
}

void ProfileScreenHandler::OnUploadAvatarPictureButtonClick() {
  DeviceServices* device = Services().device;
  if (device == nullptr) {
    DisplayErrorMessage("No picture chooser on this device");
  } else {
    // Both captures are weak, so a chooser left open does not keep the closed screen or its gate
    // alive.
    std::weak_ptr<PickGate> weakGate = gate;
    std::weak_ptr<Behaviour> self = weak_from_this();
    device->PickImage(kPickerTitle, kPickerFilter, [weakGate, self](ImagePick pick) {
      auto g = weakGate.lock();
      if (!g)
        return;
      // Held until the post is done, so CloseGate cannot clear the engine between the check and
      // its use.
      std::lock_guard lock(g->mutex);
      if (g->engine == nullptr)
        return;
      // The callback may come on another thread, so it touches no screen state itself and leaves
      // that to the engine's queue. The answer is moved into the task because it has to outlast
      // the callback.
      g->engine->Queue().Post([self, pick = std::move(pick)] {
        // The screen may have gone between posting and running, so it is looked up once more. The
        // cast is needed because weak_from_this was stored as a Behaviour.
        if (auto h = std::dynamic_pointer_cast<ProfileScreenHandler>(self.lock()))
          h->OnPickerAnswer(pick);
      });
    });
  }
  ButtonSound();
}

void ProfileScreenHandler::OnPickerAnswer(const ImagePick& pick) {
  // An error wins over any path that came with it.
  if (!pick.error.empty()) {
    DisplayErrorMessage(pick.error);
    return;
  }
  OnImageSelected(pick.path);
}

void ProfileScreenHandler::OnImageSelected(const std::string& path) {
  // An answer with neither error nor path, such as a chooser closed without a choice, leaves the
  // picture as it was and shows no message.
  if (path.empty())
    return;
  std::string error;
  std::optional<Picture> loaded = LoadAvatarFile(path, error);
  if (!loaded) {
    DisplayErrorMessage(error);
    return;
  }
  // The card and the upload share this one picture, which is const so that neither can change it
  // under the other.
  auto picture = std::make_shared<const Picture>(std::move(*loaded));
  SetPicture(picture);
  // The upload belongs to the login screen's handler. The card already shows the new picture by
  // then, and without that handler the change stays on this card.
  if (auto* login =
          Ui()->Handler<LoginAndRegistrationScreenHandler>(GameScreens::LoginAndRegistrationScreen))
    login->UploadAvatar(picture, picture->Width(), picture->Height());
}

void ProfileScreenHandler::DisplayErrorMessage(const std::string& text) {
  messages.Show(*this, true, text);
}
void ProfileScreenHandler::HideMessage() {
  messages.Hide();
}

}  // namespace quarzel
