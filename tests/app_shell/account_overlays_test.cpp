#include "app/screens/profile_screen_handler.h"
#include "platform/engine/text_input.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

constexpr const char* kLogin = "Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/";
constexpr const char* kRegistration = "Canvas/LoginAndRegistrationScreen/Panel/RegistrationPanel/";
constexpr const char* kProfile = "Canvas/ProfileScreen/Panel/";

std::string P(const char* prefix, const char* name) {
  return std::string(prefix) + name;
}

class AccountOverlays : public ShellApp {
 protected:
  TextInput& Input(const std::string& path) {
    return *engine->Find(path)->GetComponent<TextInput>();
  }
  std::string InputText(const std::string& path) { return Input(path).GetText(); }
};

// The overlay always reopens on the login panel with empty fields; each panel switch
// empties the fields of the panel it shows; the banner is off while it is up.
TEST_F(AccountOverlays, ReopensOnAnEmptyLoginPanel) {
  ToMainMenu();
  Press("Canvas/MainScreen/LoginButton");
  EXPECT_FALSE(Ads().BannerWanted());
  Input(P(kLogin, "EmailInput")).SetText("ann@example.org");
  Press(P(kLogin, "DisplayRegistrationPanelButton"));
  EXPECT_FALSE(Active(P(kLogin, "LoginButton")));
  Input(P(kRegistration, "UsernameInput")).SetText("ann");
  Input(P(kRegistration, "PasswordInput")).SetText("secret-password");
  Press(P(kRegistration, "DisplayLoginPanelButton"));
  EXPECT_EQ(InputText(P(kLogin, "EmailInput")), "");
  Input(P(kLogin, "EmailInput")).SetText("ann@example.org");
  Press(P(kLogin, "DisplayRegistrationPanelButton"));
  EXPECT_EQ(InputText(P(kRegistration, "UsernameInput")), "");
  EXPECT_EQ(InputText(P(kRegistration, "PasswordInput")), "");

  Press("Canvas/LoginAndRegistrationScreen/Panel/CloseButton");
  EXPECT_FALSE(Showing(GameScreens::LoginAndRegistrationScreen));
  EXPECT_TRUE(Ads().BannerWanted());
  Press("Canvas/MainScreen/LoginButton");
  EXPECT_TRUE(Active(P(kLogin, "LoginButton")));
  EXPECT_FALSE(Active(P(kRegistration, "SignupButton")));
  EXPECT_EQ(InputText(P(kLogin, "EmailInput")), "");
}

// A message on the sign-in overlay leaves its close button clear and pressable.
TEST_F(AccountOverlays, AMessageNeverCoversTheCloseButton) {
  ToMainMenu();
  Game().connectedToRoomServer = true;
  Press("Canvas/MainScreen/LoginButton");
  Press(P(kLogin, "LoginButton"));  // no e-mail typed
  Run(0.5);
  const GameObject* message = engine->Find("Canvas/LoginAndRegistrationScreen/MessagePanel");
  const GameObject* close = engine->Find("Canvas/LoginAndRegistrationScreen/Panel/CloseButton");
  ASSERT_NE(TextAt("Canvas/LoginAndRegistrationScreen/MessagePanel/Text"), "");
  const float messageBottom = message->transform.localPosition.y - message->transform.size.y / 2;
  const float closeTop = close->transform.localPosition.y + close->transform.size.y / 2;
  EXPECT_GT(messageBottom, closeTop) << "the message lies over the close button";
  Press("Canvas/LoginAndRegistrationScreen/Panel/CloseButton");
  EXPECT_FALSE(Showing(GameScreens::LoginAndRegistrationScreen));
}

// The privacy button opens the deployment's address and plays no sound.
TEST_F(AccountOverlays, PrivacyPolicyOpensTheConfiguredAddressSilently) {
  ToMainMenu();
  Press("Canvas/MainScreen/LoginButton");
  const std::size_t sounds = audio.played.size();
  Press("Canvas/LoginAndRegistrationScreen/Panel/PrivacyAndPolicyButton");
  ASSERT_EQ(device.openedUrls.size(), 1u);
  EXPECT_EQ(device.openedUrls[0], services().settings.privacyPolicyUrl);
  EXPECT_EQ(audio.played.size(), sounds);
}

// The menu fills the profile from the stored cache; the picture button and the enlarged
// picture's close button play no sound.
TEST_F(AccountOverlays, ProfileFromTheCacheAndTheEnlargedPicture) {
  SignIn("zoe");
  PreferenceManager::Email("zoe@example.org");
  PreferenceManager::TotalGamesPlayed(8);
  PreferenceManager::Wins(1);
  ToMainMenu();
  EXPECT_EQ(TextAt("Canvas/MainScreen/ProfileButton/Name"), "ZOE");
  Press("Canvas/MainScreen/ProfileButton");
  EXPECT_EQ(TextAt(P(kProfile, "Username")), "ZOE");
  EXPECT_EQ(TextAt(P(kProfile, "Email")), "zoe@example.org");
  EXPECT_EQ(TextAt(P(kProfile, "Figures/GamesPlayed/Value")), "8");
  EXPECT_EQ(TextAt(P(kProfile, "Figures/Wins/Value")), "1");
  EXPECT_EQ(TextAt(P(kProfile, "Figures/Losses/Value")), "7");
  EXPECT_EQ(TextAt(P(kProfile, "Figures/WinPercentage/Value")), "12%");
  EXPECT_FALSE(Ads().BannerWanted());

  const std::size_t sounds = audio.played.size();
  Press(P(kProfile, "AvatarButton"));
  EXPECT_TRUE(Active("Canvas/ProfileScreen/AvatarPicturePanel/Frame"));
  Press("Canvas/ProfileScreen/AvatarPicturePanel/Frame/CloseAvatarPanelButton");
  Run(0.5);
  EXPECT_FALSE(Active("Canvas/ProfileScreen/AvatarPicturePanel/Frame"));
  EXPECT_EQ(audio.played.size(), sounds);

  // Left open, the enlarged picture is closed when the profile opens again.
  Press(P(kProfile, "AvatarButton"));
  Ui().DeactivateScreen(GameScreens::ProfileScreen);
  Press("Canvas/MainScreen/ProfileButton");
  EXPECT_FALSE(Active("Canvas/ProfileScreen/AvatarPicturePanel/Frame"));
}

// Without a cloud client the sign-out still resets the app at once.
TEST_F(AccountOverlays, SignOutResetsTheProfileKeysAndTheMenu) {
  SignIn("zoe");
  PreferenceManager::TotalGamesPlayed(4);
  PreferenceManager::Wins(2);
  ToMainMenu();
  Press("Canvas/MainScreen/ProfileButton");
  Press(P(kProfile, "LogoutButton"));
  EXPECT_EQ(PreferenceManager::Username(), "");
  EXPECT_EQ(PreferenceManager::TotalGamesPlayed(), 0);
  EXPECT_EQ(PreferenceManager::Wins(), 0);
  EXPECT_TRUE(Active("Canvas/MainScreen/LoginButton"));
  EXPECT_FALSE(Active("Canvas/MainScreen/ProfileButton"));
  EXPECT_TRUE(Showing(GameScreens::LoginAndRegistrationScreen));
  EXPECT_FALSE(Showing(GameScreens::ProfileScreen));
}

}  // namespace
}  // namespace quarzel::test
