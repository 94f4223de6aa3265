/*
 * Drives the login, registration and profile screens of a running app against a live server,
 * pressing buttons and typing into fields by object path, then reading back texts, preferences and
 * server records. The fixture holds the repeated steps, which start from the main menu. AdminPut
 * and AdminGet change or read records without going through the app. Results that depend on the
 * server are polled with Until, while local effects are checked straight after the press.
 */
#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/preference_manager.h"
#include "app/screens/login_and_registration_screen_handler.h"
#include "app/screens/profile_screen_handler.h"
#include "app/ui/shell_art.h"
#include "backend/cloud/backend_manager.h"
#include "engine/presentation/dynamic_image.h"
#include "platform/engine/game_object.h"
#include "platform/services/cloud/auth_service.h"
#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

// Paths ending in a slash are prefixes to be joined to a child's name with P; the others name a
// complete object.
constexpr const char* kLogin = "Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/";
constexpr const char* kRegistration = "Canvas/LoginAndRegistrationScreen/Panel/RegistrationPanel/";
constexpr const char* kLoginMessage = "Canvas/LoginAndRegistrationScreen/MessagePanel/Text";
constexpr const char* kProfile = "Canvas/ProfileScreen/Panel/";
constexpr const char* kMenuAvatar = "Canvas/MainScreen/ProfileButton/Avatar";

std::string P(const char* prefix, const char* name) {
  return std::string(prefix) + name;
}

// A fatal assertion inside a helper leaves only that helper, so the test body goes on and may
// report follow-up failures; the first one reported is the one to read. Helpers that use ASSERT_
// have to return void.
class Accounts : public CloudShellApp {
 protected:
  void OpenLogin() {
    ASSERT_TRUE(Press("Canvas/MainScreen/LoginButton"));
    ASSERT_TRUE(Showing(GameScreens::LoginAndRegistrationScreen));
  }
  // Goes by way of the login panel, so it needs the menu with its login button, that is, a
  // signed-out player.
  void OpenRegistration() {
    OpenLogin();
    ASSERT_TRUE(Press(P(kLogin, "DisplayRegistrationPanelButton")));
    ASSERT_TRUE(Active(P(kRegistration, "SignupButton")));
  }
  // The confirmation is a separate argument so that a test can type two passwords that differ.
  void FillRegistration(const std::string& name, const std::string& email,
                        const std::string& password, const std::string& confirm) {
    ASSERT_TRUE(TypeInto(P(kRegistration, "UsernameInput"), name));
    ASSERT_TRUE(TypeInto(P(kRegistration, "EmailInput"), email));
    ASSERT_TRUE(TypeInto(P(kRegistration, "PasswordInput"), password));
    ASSERT_TRUE(TypeInto(P(kRegistration, "ConfirmPasswordInput"), confirm));
  }
  void FillLogin(const std::string& email, const std::string& password) {
    ASSERT_TRUE(TypeInto(P(kLogin, "EmailInput"), email));
    ASSERT_TRUE(TypeInto(P(kLogin, "PasswordInput"), password));
  }
  // The preference alone is not enough: the login screen or the busy overlay may still be open
  // when the player already counts as signed in, and the next press on the menu would come too
  // early.
  bool SignedInOnMenu() {
    return PreferenceManager::IsSignedIn() && Showing(GameScreens::MainScreen) &&
           !Showing(GameScreens::LoadingScreen) &&
           !Showing(GameScreens::LoginAndRegistrationScreen);
  }
  void Register(const std::string& name, const std::string& email, const std::string& password) {
    OpenRegistration();
    FillRegistration(name, email, password, password);
    ASSERT_TRUE(Press(P(kRegistration, "SignupButton")));
    // Waits for the complete sign-up, so a test may use the menu as soon as this returns; on a
    // timeout the form's own message is printed.
    ASSERT_TRUE(Until([this] { return SignedInOnMenu(); }, 30))
        << "message: " << TextAt(kLoginMessage);
  }
  // Stops at the press, unlike Register, because its callers wait for different outcomes, refusals
  // among them.
  void SignIn(const std::string& email, const std::string& password) {
    OpenLogin();
    FillLogin(email, password);
    ASSERT_TRUE(Press(P(kLogin, "LoginButton")));
  }
  // The result is a pointer, so comparing two of them asks whether both places show the same
  // picture object, not whether the pixels match.
  PicturePtr MenuAvatar() {
    return engine->Find(kMenuAvatar)->GetComponent<DynamicImage>()->GetImage();
  }
  ProfileScreenHandler& Profile() {
    return *Ui().Handler<ProfileScreenHandler>(GameScreens::ProfileScreen);
  }
  // Gives an empty text when there is no backend or no auth service, so tests read "" as nobody
  // being signed in to the cloud.
  std::string CloudUid() {
    BackendManager* backend = BackendManager::Instance();
    return backend && backend->auth ? backend->auth->CurrentUserId() : std::string();
  }
  // Writes an opaque gradient, red growing with x and green with y, into the test's folder and
  // returns its path. It returns a value, so the write is checked with EXPECT_ and not ASSERT_.
  std::string WritePng(const std::string& name, int width, int height) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Rows follow each other without padding at four bytes a pixel: at width 1600, pixel (2,
        // 1) starts at (1600 + 2) * 4 = 6408. The stride passed to stbi_write_png has to agree
        // with this.
        unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = static_cast<unsigned char>(x * 255 / width);
        p[1] = static_cast<unsigned char>(y * 255 / height);
        p[2] = 160;
        p[3] = 255;
      }
    }
    std::string path = (folder.Path() / name).string();
    EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
    return path;
  }
};

// Every check of both forms in its order, with the server up; nothing is sent, the values
// stay in the fields and the busy overlay never shows.
TEST_F(Accounts, FormChecksShowTheFirstFailingMessage) {
  // The connection has to be up, because a lost one is reported before any field is looked at.
  ToMainMenuConnected();
  // Several rows break more than one rule, which pins down the order of the checks: "ab" with all
  // else empty names only the user name. "1234567" is one character short of the limit, while
  // "12345678" passes it and fails on the comparison. "éé" is four bytes but two characters, so
  // the length is counted in characters.
  struct Case {
    const char* username;
    const char* email;
    const char* password;
    const char* confirm;
    const char* message;
  } const registration[] = {
      {"", "", "", "", "Enter username"},
      {"   ", "ann@example.org", "password1", "password1", "Enter username"},
      {"ab", "", "", "", "Enter username having at least 3 characters"},
      {"\xC3\xA9\xC3\xA9", "", "", "", "Enter username having at least 3 characters"},  // "éé"
      {"abc", "", "", "", "Enter email address"},
      {"Zo\xC3\xAB", "  \t", "", "", "Enter email address"},  // "Zoë": 3 characters pass
      {"ab ", "ann@example.org", "", "", "Enter password"},   // spaces count
      {"abc", "ann@example.org", "   ", "x", "Enter password"},
      {"abc", "ann@example.org", "short", "", "Enter confirm password"},
      {"abc", "ann@example.org", "short", "  ", "Enter confirm password"},
      {"abc", "ann@example.org", "1234567", "1234567",
       "Enter a password having at least 8 characters"},
      {"abc", "ann@example.org", "12345678", "12345679", "Your password doesn't match"},
      {"abc", "ann@example.org", "Password1", "password1", "Your password doesn't match"},
  };
  // The form is opened once for the whole table, so each row fills all four fields and leaves
  // nothing over from the row before.
  OpenRegistration();
  for (const Case& c : registration) {
    FillRegistration(c.username, c.email, c.password, c.confirm);
    ASSERT_TRUE(Press(P(kRegistration, "SignupButton")));
    EXPECT_EQ(TextAt(kLoginMessage), c.message) << "user name \"" << c.username << "\"";
    EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
    // The fields are compared with the text exactly as typed, so a form that trimmed "ab " or
    // cleared a blank entry would fail here.
    EXPECT_EQ(TextAt(P(kRegistration, "UsernameInput")), c.username);
    EXPECT_EQ(TextAt(P(kRegistration, "ConfirmPasswordInput")), c.confirm);
  }
  // The text of the message does not tell whether its panel is visible, so the handler is asked,
  // here and again after typing.
  EXPECT_TRUE(
      Ui().Handler<LoginAndRegistrationScreenHandler>(GameScreens::LoginAndRegistrationScreen)
          ->Messages()
          .IsShown());
  // Typing hides the message.
  ASSERT_TRUE(TypeInto(P(kRegistration, "UsernameInput"), "abcd"));
  EXPECT_FALSE(
      Ui().Handler<LoginAndRegistrationScreenHandler>(GameScreens::LoginAndRegistrationScreen)
          ->Messages()
          .IsShown());

  struct LoginCase {
    const char* email;
    const char* password;
    const char* message;
  } const login[] = {
      {"", "", "Enter email address"},
      {"   ", "secret-password", "Enter email address"},
      {"ann@example.org", "", "Enter password"},
      {"ann@example.org", " \t ", "Enter password"},
  };
  // Both panels report through the same message panel, which is why the login cases below read
  // kLoginMessage too.
  ASSERT_TRUE(Press(P(kRegistration, "DisplayLoginPanelButton")));
  // A blank address beside a filled password shows that the address is checked first; a password
  // of only spaces and a tab counts as missing.
  for (const LoginCase& c : login) {
    FillLogin(c.email, c.password);
    ASSERT_TRUE(Press(P(kLogin, "LoginButton")));
    EXPECT_EQ(TextAt(kLoginMessage), c.message) << "e-mail \"" << c.email << "\"";
    EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
    EXPECT_EQ(TextAt(P(kLogin, "EmailInput")), c.email);
  }
  EXPECT_FALSE(PreferenceManager::IsSignedIn());
}

// With the room service gone both buttons say so before looking at any field.
TEST_F(Accounts, NoConnectionIsReportedBeforeAnyField) {
  ToMainMenuConnected();
  OpenRegistration();
  // Stopped only after the form is open, so the connection is lost while the player is on this
  // screen.
  StopServer();
  // The app has to notice the loss first. A press before that would run the field checks and show
  // "Enter username".
  ASSERT_TRUE(Until([this] { return !Game().connectedToRoomServer; }, 10));
  // Empty fields would fail the first field check, so getting the connection message instead
  // proves that it comes first.
  FillRegistration("", "", "", "");
  ASSERT_TRUE(Press(P(kRegistration, "SignupButton")));
  EXPECT_EQ(TextAt(kLoginMessage), "Internet connection interrupted");
  ASSERT_TRUE(Press(P(kRegistration, "DisplayLoginPanelButton")));
  ASSERT_TRUE(Press(P(kLogin, "LoginButton")));
  EXPECT_EQ(TextAt(kLoginMessage), "Internet connection interrupted");
  EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
}

// Register, see the player on the menu and the profile, sign out, then in a new run of
// the app sign in again to the same account; a wrong password is refused.
TEST_F(Accounts, RegisterSignOutAndSignInAgainInANewRun) {
  ToMainMenuConnected();
  Register("ann marie", "ann@example.org", "correct horse");
  EXPECT_EQ(PreferenceManager::Username(), "ann marie");
  EXPECT_EQ(PreferenceManager::Email(), "ann@example.org");
  EXPECT_EQ(PreferenceManager::TotalGamesPlayed(), 0);
  EXPECT_EQ(PreferenceManager::Wins(), 0);
  EXPECT_TRUE(Active("Canvas/MainScreen/ProfileButton"));
  EXPECT_FALSE(Active("Canvas/MainScreen/LoginButton"));
  // The menu shows the name in capitals, while the preference above keeps it as typed.
  EXPECT_EQ(TextAt("Canvas/MainScreen/ProfileButton/Name"), "ANN MARIE");
  EXPECT_GE(wallet.refreshes, 1) << "the record read refreshes the wallet first";
  // The new account's default picture comes back from the cloud onto the menu.
  const PicturePtr defaultPicture = ui::DefaultAvatar();
  // The first half of the condition matters: a missing picture also differs from the default one
  // and would end the wait too soon.
  ASSERT_TRUE(Until([&] { return MenuAvatar() && MenuAvatar() != defaultPicture; }, 20));
  EXPECT_EQ(Profile().CurrentPicture(), MenuAvatar());

  ASSERT_TRUE(Press("Canvas/MainScreen/ProfileButton"));
  EXPECT_EQ(TextAt(P(kProfile, "Username")), "ANN MARIE");
  EXPECT_EQ(TextAt(P(kProfile, "Email")), "ann@example.org");
  // No game has been played, so there is nothing to divide by and the card has to show 0%.
  EXPECT_EQ(TextAt(P(kProfile, "Figures/WinPercentage/Value")), "0%");
  // Kept across the restart, to address the record on the server and to recognise the account at
  // the second sign-in.
  const std::string uid = CloudUid();
  // An empty uid would put an empty segment into the record paths built from it below.
  ASSERT_FALSE(uid.empty());

  ASSERT_TRUE(Press(P(kProfile, "LogoutButton")));
  // Read without a wait, so signing out has to clear the local data within the press and not on a
  // later answer from the server.
  EXPECT_EQ(PreferenceManager::Username(), "");
  EXPECT_EQ(PreferenceManager::Email(), "");
  EXPECT_EQ(PreferenceManager::TotalGamesPlayed(), 0);
  EXPECT_EQ(PreferenceManager::Wins(), 0);
  EXPECT_EQ(CloudUid(), "");
  // At once, without waiting a frame for the menu to refresh itself.
  EXPECT_TRUE(Active("Canvas/MainScreen/LoginButton"));
  EXPECT_FALSE(Active("Canvas/MainScreen/ProfileButton"));
  EXPECT_EQ(MenuAvatar(), defaultPicture);
  EXPECT_EQ(Profile().CurrentPicture(), defaultPicture);
  EXPECT_TRUE(Showing(GameScreens::LoginAndRegistrationScreen));
  EXPECT_FALSE(Showing(GameScreens::ProfileScreen));

  // Record figures changed meanwhile, as matches on another device would.
  ASSERT_EQ(AdminPut("users/" + uid + "/totalGamesPlayed", "8"), 200);
  // The body is JSON text, so this stores the number 3 and not a string.
  ASSERT_EQ(AdminPut("users/" + uid + "/wins", "3"), 200);

  // Only the app is restarted. The server runs on with the account and its changed figures, so
  // what the second run shows has to come from there.
  StopApp();
  StartApp();
  ToMainMenuConnected();
  // Differs from the real password only in the case of its first letter, so the refusal also shows
  // that case counts.
  SignIn("ann@example.org", "Correct horse");
  ASSERT_TRUE(Until([this] { return !Showing(GameScreens::LoadingScreen); }, 20));
  EXPECT_EQ(TextAt(kLoginMessage), "Error");
  EXPECT_FALSE(PreferenceManager::IsSignedIn());
  // The refused text stays in its field, as does the address, so the next attempt retypes the
  // password alone.
  EXPECT_EQ(TextAt(P(kLogin, "PasswordInput")), "Correct horse");

  ASSERT_TRUE(TypeInto(P(kLogin, "PasswordInput"), "correct horse"));
  ASSERT_TRUE(Press(P(kLogin, "LoginButton")));
  ASSERT_TRUE(Until([this] { return SignedInOnMenu(); }, 30)) << TextAt(kLoginMessage);
  // The same uid as before shows that the player is back in the old account and not in a new one.
  EXPECT_EQ(CloudUid(), uid);
  EXPECT_EQ(PreferenceManager::Username(), "ann marie");
  EXPECT_EQ(PreferenceManager::TotalGamesPlayed(), 8);
  EXPECT_EQ(PreferenceManager::Wins(), 3);
  ASSERT_TRUE(Press("Canvas/MainScreen/ProfileButton"));
  EXPECT_EQ(TextAt(P(kProfile, "Figures/GamesPlayed/Value")), "8");
  EXPECT_EQ(TextAt(P(kProfile, "Figures/Losses/Value")), "5");
  // With 8 games and 3 wins the card shows 8 - 3 = 5 losses, and 3 / 8 = 37.5 % is rounded up to
  // 38.
  EXPECT_EQ(TextAt(P(kProfile, "Figures/WinPercentage/Value")), "38%");
  ASSERT_TRUE(Until([&] { return MenuAvatar() != defaultPicture; }, 20));
}

// A sign-in account whose record was never written cannot finish signing in: after a
// bounded number of reads the player is told, the busy overlay goes and the app stays
// signed out.
TEST_F(Accounts, SignInWithoutARecordGivesUpWithAMessage) {
  ToMainMenuConnected();
  BackendManager& backend = *BackendManager::Instance();
  bool registered = false;
  // Going straight to the backend skips the form, so the sign-in account exists without a user
  // record.
  User bare;
  bare.email = "bare@example.org";
  bare.password = "bare-password";
  backend.RegisterUser(
      bare, [&](RegisterResult r, const User&) { registered = r == RegisterResult::Successfull; });
  ASSERT_TRUE(Until([&] { return registered; }));
  // Signed out again so that the form below does the sign-in itself.
  backend.auth->SignOut();

  SignIn("bare@example.org", "bare-password");
  // The limit is larger than for a plain refusal, because the app reads the record several times
  // before it gives up.
  ASSERT_TRUE(Until([this] { return !Showing(GameScreens::LoadingScreen); }, 60));
  EXPECT_EQ(TextAt(kLoginMessage), "Could not load your profile, please try again");
  EXPECT_FALSE(PreferenceManager::IsSignedIn());
  // Giving up has to undo the cloud sign-in too, not just leave the local preferences empty.
  EXPECT_EQ(CloudUid(), "");
  EXPECT_TRUE(Showing(GameScreens::LoginAndRegistrationScreen));
}

// A user name another player holds (in any letter case) is told at once, not repeated: the
// account just made stays signed in and waits, and Sign up with another name gives that
// account its record and signs the player in. Closing the overlay instead lets it go.
TEST_F(Accounts, ATakenNameAsksForAnotherAndKeepsTheNewAccount) {
  constexpr const char* kNameTaken = "This name is taken, choose another";
  ToMainMenuConnected();
  // The name is taken by a bare record with no sign-in account behind it. Both spellings tried
  // below fold to the same name as this one.
  ASSERT_EQ(AdminPut("users/holder", R"({"username":"Ann Marie","wins":1})"), 200);
  // Needs the overlay gone as well as the message shown, since the form can be used again only
  // then.
  const auto refusedAsTaken = [this] {
    return TextAt(kLoginMessage) == kNameTaken && !Showing(GameScreens::LoadingScreen);
  };

  OpenRegistration();
  FillRegistration("ann marie", "leaves@example.org", "leaves-password", "leaves-password");
  ASSERT_TRUE(Press(P(kRegistration, "SignupButton")));
  ASSERT_TRUE(Until(refusedAsTaken, 30)) << TextAt(kLoginMessage);
  // The sign-in account is made before its name is refused, so a uid exists at this point although
  // the player has no record.
  EXPECT_FALSE(CloudUid().empty());
  ASSERT_TRUE(Press("Canvas/LoginAndRegistrationScreen/Panel/CloseButton"));
  EXPECT_EQ(CloudUid(), "") << "an account without a record is not kept signed in";
  EXPECT_FALSE(PreferenceManager::IsSignedIn());

  OpenRegistration();
  // Another address and another spelling keep this attempt apart from the first, whose account was
  // already created.
  FillRegistration("ANN MARIE", "second@example.org", "second-password", "second-password");
  ASSERT_TRUE(Press(P(kRegistration, "SignupButton")));
  ASSERT_TRUE(Until(refusedAsTaken, 30)) << TextAt(kLoginMessage);
  const std::string uid = CloudUid();
  ASSERT_FALSE(uid.empty()) << "the account made stays signed in";
  EXPECT_FALSE(PreferenceManager::IsSignedIn());
  EXPECT_TRUE(Active(P(kRegistration, "SignupButton")));
  EXPECT_EQ(TextAt(P(kRegistration, "EmailInput")), "second@example.org");
  // Leaves time for a repeated attempt in the background, which would change the message or the
  // uid checked next.
  Wait(2);
  EXPECT_EQ(TextAt(kLoginMessage), kNameTaken) << "nothing is repeated behind the message";
  EXPECT_EQ(CloudUid(), uid);
  EXPECT_EQ(AdminGet("users/holder/username"), nlohmann::json("Ann Marie"));
  // A default-constructed json is null, which is how a value that does not exist reads back: the
  // refused write left no name behind.
  EXPECT_EQ(AdminGet("users/" + uid + "/username"), nlohmann::json());

  // Only the name is typed again; the address and passwords are still in the form. "Ann Marie II"
  // folds to a different name from the one held, so it is free.
  ASSERT_TRUE(TypeInto(P(kRegistration, "UsernameInput"), "Ann Marie II"));
  ASSERT_TRUE(Press(P(kRegistration, "SignupButton")));
  ASSERT_TRUE(Until([this] { return SignedInOnMenu(); }, 30)) << TextAt(kLoginMessage);
  EXPECT_EQ(CloudUid(), uid) << "the account made first is named, no second one";
  EXPECT_EQ(PreferenceManager::Username(), "Ann Marie II");
  EXPECT_EQ(PreferenceManager::Email(), "second@example.org");
  EXPECT_EQ(AdminGet("users/" + uid + "/username"), nlohmann::json("Ann Marie II"));
}

// The picture change: the gallery is asked for one image; a large PNG shows at once at
// 1024 px and comes back from the cloud at that size; a file that is not a picture and a
// cancelled pick change nothing.
TEST_F(Accounts, AvatarChangeFromTheGallery) {
  ToMainMenuConnected();
  Register("picture taker", "pics@example.org", "pictures-1");
  // The account's first picture has to arrive before another is picked, or it could come in late
  // and be mistaken for the result of the pick.
  ASSERT_TRUE(Until([&] { return MenuAvatar() != ui::DefaultAvatar(); }, 20));
  ASSERT_TRUE(Press("Canvas/MainScreen/ProfileButton"));

  ASSERT_TRUE(Press(P(kProfile, "UploadAvatarPictureButton")));
  // The press only records a request on the test device; nothing is chosen until the test answers
  // it.
  ASSERT_EQ(device.imagePicks.size(), 1u);
  EXPECT_EQ(device.imagePicks[0].title, "Select Avatar");
  EXPECT_EQ(device.imagePicks[0].mimeFilter, "image/*");
  ASSERT_TRUE(device.AnswerImagePick(ImagePick{WritePng("wide.png", 1600, 900), ""}));
  // One step lets the app handle the answer. The picture is expected right after it, without
  // waiting for the upload.
  harness->Step();
  const PicturePtr shown = Profile().CurrentPicture();
  ASSERT_TRUE(shown);
  // The longer side is brought down to 1024 and the other follows in proportion: 900 * 1024 / 1600
  // = 576.
  EXPECT_EQ(shown->Width(), 1024);
  EXPECT_EQ(shown->Height(), 576);
  // Looks at the menu, because the profile already has a picture of this size from the local file
  // and would pass without the cloud.
  const auto cloudCopy = [this] {
    const PicturePtr p = MenuAvatar();
    return p && p->Width() == 1024 && p->Height() == 576;
  };
  ASSERT_TRUE(Until(cloudCopy, 20)) << "the menu shows the picture read back from the cloud";
  EXPECT_EQ(Profile().CurrentPicture(), MenuAvatar());
  // Kept as a pointer, so the checks below also notice a reload that yields an identical picture.
  const PicturePtr before = MenuAvatar();

  // Not a picture: the profile keeps its picture and nothing is uploaded.
  const std::string notes = (folder.Path() / "notes.png").string();
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // picked. Its name ends in .png, so only its content can give it away.
  std::ofstream(notes) << "these are not pixels";
  ASSERT_TRUE(Press(P(kProfile, "UploadAvatarPictureButton")));
  ASSERT_TRUE(device.AnswerImagePick(ImagePick{notes, ""}));
  harness->Step();
  EXPECT_EQ(Profile().CurrentPicture(), before);
  EXPECT_EQ(TextAt("Canvas/ProfileScreen/MessagePanel/Text"),
            "That file is not a picture the game can read");

  // Cancelled, and a missing picker.
  ASSERT_TRUE(Press(P(kProfile, "UploadAvatarPictureButton")));
  // An answer with neither path nor message stands for a player who backed out.
  ASSERT_TRUE(device.AnswerImagePick(ImagePick{}));
  ASSERT_TRUE(Press(P(kProfile, "UploadAvatarPictureButton")));
  // An empty path with a message means that the picker itself failed, and the profile shows that
  // message word for word.
  ASSERT_TRUE(device.AnswerImagePick(ImagePick{"", "No picture chooser on this computer"}));
  harness->Step();
  EXPECT_EQ(TextAt("Canvas/ProfileScreen/MessagePanel/Text"),
            "No picture chooser on this computer");
  // Gives an unwanted upload time to reach the menu before both pictures are compared.
  Wait(2);
  EXPECT_EQ(Profile().CurrentPicture(), before);
  EXPECT_EQ(MenuAvatar(), before);

  // The enlarged view opens on the picture and closes again.
  ASSERT_TRUE(Press(P(kProfile, "AvatarButton")));
  EXPECT_TRUE(Active("Canvas/ProfileScreen/AvatarPicturePanel/Frame"));
  EXPECT_EQ(Profile().Card().avatarImage.lock()->GetComponent<DynamicImage>()->GetImage(), before);
  ASSERT_TRUE(Press("Canvas/ProfileScreen/AvatarPicturePanel/Frame/CloseAvatarPanelButton"));
  // Closing may take more than one frame, so the app runs on for a moment before the frame is
  // expected to be gone.
  Run(0.5);
  EXPECT_FALSE(Active("Canvas/ProfileScreen/AvatarPicturePanel/Frame"));
}

// A player already signed in when the app starts sees their cloud picture on the menu a
// second after it opens. The splash is held (game time stopped) while the account and its
// picture are made, so the menu starts with the player signed in.
TEST_F(Accounts, MenuFetchesTheSignedInPlayersPictureAfterStart) {
  engine->SetTimeScale(0);
  BackendManager& backend = *BackendManager::Instance();
  // The game clock stands still, but the backend goes on working, so waiting on it is possible. It
  // has to be ready before an account is registered.
  ASSERT_TRUE(Until([&] { return backend.Initialized(); }));
  bool registered = false;
  User user;
  user.email = "early@example.org";
  user.password = "early-password";
  backend.RegisterUser(
      user, [&](RegisterResult r, const User&) { registered = r == RegisterResult::Successfull; });
  ASSERT_TRUE(Until([&] { return registered; }));
  bool uploaded = false;
  // The unusual 300 by 150 size is how the menu's picture is recognised further down.
  auto picture = std::make_shared<const Picture>(300, 150, Color{40, 90, 200, 255});
  backend.UploadAvatarPicture(
      picture, 300, 150,
      [&](AvatarResult, const PicturePtr&, std::int32_t, std::int32_t) { uploaded = true; });
  // The flag is set whatever the result of the upload; the size check on the menu is what shows
  // that it worked.
  ASSERT_TRUE(Until([&] { return uploaded; }));
  // The account was made without the form, so the name a sign-in would have stored is set by hand.
  PreferenceManager::Username("early bird");
  // Guards the premise: if the menu were already open, its first opening with a signed-in player
  // would not be tested.
  ASSERT_FALSE(Showing(GameScreens::MainScreen));
  engine->SetTimeScale(1);

  ASSERT_TRUE(Until([this] { return Showing(GameScreens::MainScreen); }, 10));
  ASSERT_TRUE(Until(
      [this] {
        const PicturePtr p = MenuAvatar();
        return p && p->Width() == 300 && p->Height() == 150;
      },
      20));
  EXPECT_EQ(Profile().CurrentPicture(), MenuAvatar());
}

}  // namespace
}  // namespace quarzel::test
