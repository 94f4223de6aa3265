/*
 * Builds the sign-in and sign-up overlay and carries either action through to a signed-in player.
 * Login goes from LoginUser to reading the player's record; sign-up first registers the account
 * and writes that record, then joins the same path, which ends by handing the record to the
 * profile screen and showing the main screen. The flag signingIn guards these steps, so answers
 * arriving after the flow has ended are ignored. Avatar upload and download run beside it with
 * their own repeat counters. An account whose chosen name was taken is remembered in unnamedUid
 * and unnamedEmail until it is named or given up.
 */
#include "app/screens/login_and_registration_screen_handler.h"

#include <algorithm>
#include <cstdio>

#include "app/ads/ads_manager.h"
#include "app/avatar_file.h"
#include "app/game_screen.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/screens/main_screen_handler.h"
#include "app/screens/profile_screen_handler.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "backend/cloud/backend_manager.h"
#include "engine/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/engine/utf8.h"
#include "platform/services/cloud/auth_service.h"
#include "platform/services/device_services.h"

namespace quarzel {
namespace {

using Self = LoginAndRegistrationScreenHandler;

constexpr const char* kNoConnection = "Internet connection interrupted";
constexpr const char* kProfileUnavailable = "Could not load your profile, please try again";
constexpr const char* kPictureUnavailable = "Could not load your picture";
constexpr const char* kSignInAgain = "Please sign in again";
constexpr const char* kUploadFailed = "Could not save your picture, please try again";
constexpr const char* kNameTaken = "This name is taken, choose another";
// The two minimum lengths are also written out in the error texts, and the password one in the
// field's hint, so a change here has to be made there too.
constexpr std::size_t kMinUsername = 3;
constexpr Color kAvatarGround{255, 255, 255, 255};
constexpr std::size_t kMinPassword = 8;

// True for an empty string as well, since the search then finds nothing. Only the ASCII blanks
// listed count: a tab and a space are blank, a space followed by a letter is not.
bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// E-mail addresses name one account without regard to letter case, as the server has it.
bool SameEmail(const std::string& a, const std::string& b) {
  // Folds only A to Z and leaves other bytes as they are, independent of the locale: 'A' (65)
  // becomes 65 - 65 + 97 = 'a'.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // The sizes must be compared first: std::equal is given no end for b and would read past it if b
  // were shorter.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The returned pointer does not keep the field alive, as the lock ends with this function. Callers
// use it at once and do not store it.
TextInput* Input(const std::weak_ptr<GameObject>& o) {
  auto p = o.lock();
  return p ? p->GetComponent<TextInput>() : nullptr;
}

// A missing field reads as empty, so the checks before sign-in treat it like one left blank.
std::string Value(const std::weak_ptr<GameObject>& o) {
  TextInput* in = Input(o);
  return in != nullptr ? in->GetText() : std::string();
}

void Clear(const std::weak_ptr<GameObject>& o) {
  if (TextInput* in = Input(o))
    in->SetText("");
}

void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

// The cloud sign-in the backend holds, or nullptr before it has one.
AuthService* CloudAuth() {
  BackendManager* backend = BackendManager::Instance();
  return backend != nullptr ? backend->auth : nullptr;
}

// Empty both when there is no sign-in service and when it reports no user, so callers need a
// single test for "nobody is signed in".
std::string SignedInUid() {
  AuthService* auth = CloudAuth();
  return auth != nullptr ? auth->CurrentUserId() : std::string();
}

// Calls `call` on the handler when a cloud answer arrives, if the handler still lives.
template <typename... Args>
std::function<void(Args...)> Later(Self& self, void (Self::*call)(Args...)) {
  // The argument types are deduced from the member function, so the callback has exactly its
  // signature. References pass through as references, and values such as a PicturePtr are moved
  // on. Whether the answer is still wanted is not checked here; the sign-in handlers test
  // signingIn themselves.
  std::weak_ptr<Behaviour> weak = self.weak_from_this();
  return [weak, call](Args... args) {
    if (auto h = std::dynamic_pointer_cast<Self>(weak.lock()))
      ((*h).*call)(std::forward<Args>(args)...);
  };
}

// Adds one input with the settings common to both forms and returns a weak handle to it. The y
// offset is relative to the form's centre.
std::weak_ptr<GameObject> AddField(GameObject& parent, const std::string& name,
                                   const std::string& hint, float y, TextInput::ContentType type,
                                   Self& h) {
  TextInput& input = ui::AddInput(parent, name, hint, {0, y}, {520, 90});
  input.contentType = type;
  input.characterLimit = 128;
  // Each edit goes to InputFieldValueChange, which takes away a message about the earlier input.
  // The listener holds the handler by reference, so it must not outlive it.
  h.Listen(input.onValueChanged, [&h](const std::string&) { h.InputFieldValueChange(); });
  return input.Object().Handle();
}

}  // namespace

// Both forms are laid out at the same place and size inside one panel, and at most one is meant to
// be active. The privacy and close buttons belong to the panel itself, so they stay usable
// whichever form is shown.
GameObject& LoginAndRegistrationScreenHandler::Build(Engine&, GameObject& canvas) {
  using ui::ButtonStyle;
  using Type = TextInput::ContentType;
  GameObject& root = ui::ScreenRoot(canvas, "LoginAndRegistrationScreen", true);
  auto& h = root.AddComponent<LoginAndRegistrationScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0.5F, 0.5F, 1};
  anim.EndingValue = {1, 1, 1};
  // Kept in the handler because OnRegistrationComplete uploads it as the first picture of a new
  // account.
  h.defaultAvatarTexture = ui::DefaultAvatar();

  GameObject& panel = ui::Panel(root, "Panel", {0, 0}, {640, 960});

  GameObject& login = ui::Node(panel, "LoginPanel", {0, 0}, {640, 960});
  ui::AddImage(login, "Icon", {0, 340}, {110, 110}, ui::IconPicture(ui::Icon::Person),
               Color{120, 128, 144, 255});
  ui::AddText(login, "Title", "Sign in", {0, 235}, {540, 70}, 44, true, ui::TextRole::OnPanel);
  h.emailLoginInputField = AddField(login, "EmailInput", "E-mail address", 120, Type::Standard, h);
  h.passwordLoginInputField = AddField(login, "PasswordInput", "Password", 10, Type::Password, h);
  Bind<Self>(ui::AddButton(login, "LoginButton", "Sign in", {0, -115}, {520, 100}), h,
             [](Self& s) { s.OnLoginButtonClick(); });
  ui::AddText(login, "NewHere", "New to Quarzel?", {0, -215}, {520, 44}, 26, false,
              ui::TextRole::Muted);
  Bind<Self>(ui::AddButton(login, "DisplayRegistrationPanelButton", "Create an account", {0, -290},
                           {520, 90}, ButtonStyle::Neutral),
             h, [](Self& s) { s.OnDisplayRegistrationPanelButtonClick(); });
  h.LoginPanel = login.Handle();

  GameObject& reg = ui::Node(panel, "RegistrationPanel", {0, 0}, {640, 960});
  ui::AddText(reg, "Title", "Create an account", {0, 370}, {540, 70}, 42, true,
              ui::TextRole::OnPanel);
  h.usernameRegistrationInputField =
      AddField(reg, "UsernameInput", "User name", 270, Type::Name, h);
  h.emailRegistrationInputField =
      AddField(reg, "EmailInput", "E-mail address", 165, Type::Standard, h);
  h.passwordRegistrationInputField =
      AddField(reg, "PasswordInput", "Password (8 characters or more)", 60, Type::Password, h);
  h.confirmPasswordRegistrationInputField =
      AddField(reg, "ConfirmPasswordInput", "Confirm password", -45, Type::Password, h);
  Bind<Self>(ui::AddButton(reg, "SignupButton", "Sign up", {0, -165}, {520, 100}), h,
             [](Self& s) { s.OnSignupButtonClick(); });
  Bind<Self>(ui::AddButton(reg, "DisplayLoginPanelButton", "I already have an account", {0, -290},
                           {520, 90}, ButtonStyle::Neutral),
             h, [](Self& s) { s.OnDisplayLoginPanelButtonClick(); });
  h.RegistrationPanel = reg.Handle();
  // Login is the form to start with; OnEnable restores this choice each time the overlay opens.
  reg.SetActive(false);

  Bind<Self>(ui::AddButton(panel, "PrivacyAndPolicyButton", "Privacy policy", {0, -405}, {300, 70},
                           ButtonStyle::Neutral, ui::IconPicture(ui::Icon::Lock), 24),
             h, [](Self& s) { s.OnPrivacyAndPolicyButtonClick(); });
  Bind<Self>(ui::AddButton(panel, "CloseButton", "", {265, 425}, {80, 80}, ButtonStyle::Icon,
                           ui::IconPicture(ui::Icon::Close)),
             h, [](Self& s) { s.OnCloseButtonClick(); });

  MessagePanelOptions options;
  options.hidesBanner = false;  // the banner is already off on this overlay
  options.shownY = MessagePanelOptions::kAboveDialog;
  h.messages.Build(root, options);
  return root;
}

// The login fields are cleared here, so a password typed earlier does not reappear. The
// registration fields are cleared when their own form is opened.
void LoginAndRegistrationScreenHandler::OnEnable() {
  ResetLoginInputFields();
  SetActive(LoginPanel, true);
  SetActive(RegistrationPanel, false);
  HideMessage();
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
}

// Leaving the overlay also gives up an account still waiting for a name. The banner that OnEnable
// hid is brought back here.
void LoginAndRegistrationScreenHandler::OnCloseButtonClick() {
  ForgetUnnamedAccount();
  Hide(GameScreens::LoginAndRegistrationScreen);
  if (auto* ads = AdsManager::Instance())
    ads->DisplayBannerAd();
  ButtonSound();
}

void LoginAndRegistrationScreenHandler::OnDisplayLoginPanelButtonClick() {
  ResetLoginInputFields();
  SetActive(RegistrationPanel, false);
  SetActive(LoginPanel, true);
  ButtonSound();
}

void LoginAndRegistrationScreenHandler::OnDisplayRegistrationPanelButtonClick() {
  ResetSignupInputFields();
  SetActive(LoginPanel, false);
  SetActive(RegistrationPanel, true);
  ButtonSound();
}

void LoginAndRegistrationScreenHandler::InputFieldValueChange() {
  HideMessage();
}

void LoginAndRegistrationScreenHandler::ResetLoginInputFields() {
  Clear(emailLoginInputField);
  Clear(passwordLoginInputField);
}

void LoginAndRegistrationScreenHandler::ResetSignupInputFields() {
  Clear(usernameRegistrationInputField);
  Clear(emailRegistrationInputField);
  Clear(passwordRegistrationInputField);
  Clear(confirmPasswordRegistrationInputField);
}

// Checks run in order and the first failure alone is reported. Names declared in an if condition
// stay in scope in the branches after it, which is how the last branch can use email, password and
// backend.
void LoginAndRegistrationScreenHandler::OnLoginButtonClick() {
  const GameManager* game = GameManager::Instance();
  if (game == nullptr || !game->connectedToRoomServer) {
    DisplayErrorMessage(kNoConnection);
  } else if (const std::string email = Value(emailLoginInputField); Blank(email)) {
    DisplayErrorMessage("Enter email address");
  } else if (const std::string password = Value(passwordLoginInputField); Blank(password)) {
    DisplayErrorMessage("Enter password");
  } else if (BackendManager* backend = BackendManager::Instance(); backend == nullptr) {
    DisplayErrorMessage("Error");
  } else {
    // Comes before LoginUser, so that signing out the unnamed account cannot end the session the
    // login is about to open, even if it is for the same account.
    ForgetUnnamedAccount();
    recordReadRepeats = 0;
    // Set before the call, because OnLoginComplete drops any answer that finds the flag down.
    signingIn = true;
    ShowBusy();
    backend->LoginUser(email, password, Later(*this, &Self::OnLoginComplete));
  }
  ButtonSound();
}

// Ends in one of two requests once the input passes: a registration, or just a new record for an
// account that already exists but whose name was refused. Presence is checked before length, and
// length before the two passwords are compared, so the message names the most basic problem first.
void LoginAndRegistrationScreenHandler::OnSignupButtonClick() {
  const GameManager* game = GameManager::Instance();
  // All fields are read before the checks, since the later branches need several of them together.
  // Lengths are taken with Utf8Length instead of size(), which would count bytes: a name like
  // "Zoë" has 4 of them.
  const std::string username = Value(usernameRegistrationInputField);
  const std::string email = Value(emailRegistrationInputField);
  const std::string password = Value(passwordRegistrationInputField);
  const std::string confirm = Value(confirmPasswordRegistrationInputField);
  BackendManager* backend = BackendManager::Instance();
  if (game == nullptr || !game->connectedToRoomServer)
    DisplayErrorMessage(kNoConnection);
  else if (Blank(username))
    DisplayErrorMessage("Enter username");
  else if (Utf8Length(username) < kMinUsername)
    DisplayErrorMessage("Enter username having at least 3 characters");
  else if (Blank(email))
    DisplayErrorMessage("Enter email address");
  else if (Blank(password))
    DisplayErrorMessage("Enter password");
  else if (Blank(confirm))
    DisplayErrorMessage("Enter confirm password");
  else if (Utf8Length(password) < kMinPassword)
    DisplayErrorMessage("Enter a password having at least 8 characters");
  else if (password != confirm)
    DisplayErrorMessage("Your password doesn't match");
  else if (backend == nullptr)
    DisplayErrorMessage("Error");
  else if (!unnamedUid.empty() && SignedInUid() == unnamedUid && SameEmail(email, unnamedEmail)) {
    // The account was made and is still signed in; only its record, under another name, is
    // missing (the password was set with the account and is not sent again).
    User record;
    record.username = username;
    // The address kept with the account is used, not the one just typed, which may differ in
    // letter case. The avatar upload is not started here, as OnRegistrationComplete already began
    // it.
    record.email = unnamedEmail;
    recordReadRepeats = 0;
    recordWriteRepeats = 0;
    signingIn = true;
    ShowBusy();
    backend->WriteUser(std::move(record), Later(*this, &Self::OnWriteUserComplete));
  } else {
    // Reached with an unnamed account only if the e-mail address or the session no longer matches
    // it. That account is dropped first, so the new registration does not start under its session.
    ForgetUnnamedAccount();
    User user;
    user.username = username;
    user.email = email;
    user.password = password;
    recordReadRepeats = 0;
    recordWriteRepeats = 0;
    signingIn = true;
    ShowBusy();
    backend->RegisterUser(std::move(user), Later(*this, &Self::OnRegistrationComplete));
  }
  ButtonSound();
}

void LoginAndRegistrationScreenHandler::OnPrivacyAndPolicyButtonClick() {
  DeviceServices* device = Services().device;
  // A device without the service and a failed attempt to open the page give the same message.
  if (device == nullptr || !device->OpenUrl(Services().settings.privacyPolicyUrl))
    DisplayErrorMessage("Could not open a browser");
}

// A failed login is reported at once and not repeated. After a success the flow is not over:
// signingIn stays up until the player's record has been read.
void LoginAndRegistrationScreenHandler::OnLoginComplete(LoginResult result) {
  if (!signingIn)
    return;
  if (result != LoginResult::Successfull) {
    signingIn = false;
    HideBusy();
    DisplayErrorMessage("Error");
    return;
  }
  DisplaySuccessMessage("Successfully logged in");
  downloadRepeats = 0;
  // The picture and the record are requested independently. A missing picture does not hold back
  // the sign-in; a missing record ends it.
  FetchAvatar();
  GetUserFromDatabase();
}

// The account exists from here on, but sign-in waits for its record. The upload runs alongside,
// and its failure produces a message without stopping the flow.
void LoginAndRegistrationScreenHandler::OnRegistrationComplete(RegisterResult result,
                                                               const User& user) {
  if (!signingIn)
    return;
  if (result != RegisterResult::Successfull) {
    signingIn = false;
    HideBusy();
    DisplayErrorMessage("Error");
    return;
  }
  DisplaySuccessMessage("Successfully registered");
  UploadAvatar(defaultAvatarTexture, 100, 100);
  // The record carries no password: that belongs to the sign-in account alone.
  User record;
  record.username = user.username;
  record.email = user.email;
  if (BackendManager* backend = BackendManager::Instance())
    backend->WriteUser(record, Later(*this, &Self::OnWriteUserComplete));
}

// Three outcomes: a written record leads on to reading it back, a taken name ends the attempt but
// keeps the account, and any other failure is repeated up to the limit.
void LoginAndRegistrationScreenHandler::OnWriteUserComplete(WriteUserResult result,
                                                            const User& user) {
  if (!signingIn)
    return;
  if (result == WriteUserResult::Successfull) {
    // The account now has its record, so it must no longer count as unnamed; otherwise the next
    // ForgetUnnamedAccount would sign it out.
    unnamedUid.clear();
    unnamedEmail.clear();
    GetUserFromDatabase();
    return;
  }
  if (result == WriteUserResult::NameTaken) {
    // Repeating cannot help: the account stays signed in and waits for another name, which
    // the next Sign up gives it.
    signingIn = false;
    // Both the id and the address are remembered, because OnSignupButtonClick reuses the account
    // only if the same session is still open and the same address is entered.
    unnamedUid = SignedInUid();
    unnamedEmail = user.email;
    HideBusy();
    DisplayErrorMessage(kNameTaken);
    return;
  }
  BackendManager* backend = BackendManager::Instance();
  // The first write is not a repeat: with a limit of n, the record is sent up to n + 1 times
  // before the sign-in is abandoned.
  if (backend == nullptr || ++recordWriteRepeats > kMaxCloudRepeats) {
    AbandonSignIn(kProfileUnavailable);
    return;
  }
  backend->WriteUser(user, Later(*this, &Self::OnWriteUserComplete));
}

// Serves as the first read and as each repeat, so the wallet refresh and the session check run
// every time. A session lost between attempts therefore ends the sign-in instead of using up the
// remaining repeats.
void LoginAndRegistrationScreenHandler::GetUserFromDatabase() {
  if (WalletPort* wallet = Services().wallet)
    wallet->RefreshCloudValues();
  BackendManager* backend = BackendManager::Instance();
  const std::string uid = SignedInUid();
  if (backend == nullptr || uid.empty()) {
    AbandonSignIn(kProfileUnavailable);
    return;
  }
  backend->GetUser(uid, Later(*this, &Self::OnGetMyProfileComplete));
}

// The last step of both login and sign-up. A record with an empty name is handled like a failed
// read and asked for again, within the same limit.
void LoginAndRegistrationScreenHandler::OnGetMyProfileComplete(const User& user,
                                                               ReadUserResult result) {
  if (!signingIn)
    return;
  // A record without a name is not one the app can sign in with.
  if (result == ReadUserResult::Successfull && !user.username.empty()) {
    // Lowered as soon as a usable record is in, so a second answer cannot run the sign-in again.
    // The profile screen receives the record before the main screen is shown.
    signingIn = false;
    if (auto* profile = Ui()->Handler<ProfileScreenHandler>(GameScreens::ProfileScreen))
      profile->SetUserProfileFromBackend(user);
    Show(GameScreens::MainScreen);
    return;
  }
  if (++recordReadRepeats > kMaxCloudRepeats) {
    AbandonSignIn(kProfileUnavailable);
    return;
  }
  GetUserFromDatabase();
}

// Starts a fresh upload, so both repeat counters begin at zero, the second for the download that
// follows a success.
void LoginAndRegistrationScreenHandler::UploadAvatar(PicturePtr picture, std::int32_t width,
                                                     std::int32_t height) {
  uploadRepeats = 0;
  downloadRepeats = 0;
  // Transparent parts are laid over white before sending. A null or empty picture has nothing to
  // flatten and is passed on as it is.
  if (picture && !picture->Empty())
    picture = std::make_shared<const Picture>(FlattenOnto(*picture, kAvatarGround));
  if (BackendManager* backend = BackendManager::Instance())
    backend->UploadAvatarPicture(std::move(picture), width, height,
                                 Later(*this, &Self::OnUploadAvatarPictureComplete));
  else
    Report(kUploadFailed);
}

// Not tied to signingIn, so it works whether or not a sign-in is running. The picture and its size
// come back with the answer, which lets a repeat send the already flattened picture without the
// handler storing it.
void LoginAndRegistrationScreenHandler::OnUploadAvatarPictureComplete(AvatarResult result,
                                                                      PicturePtr picture,
                                                                      std::int32_t width,
                                                                      std::int32_t height) {
  if (result == AvatarResult::Successfull) {
    downloadRepeats = 0;
    // The uploaded picture is read back from the cloud, and that answer is what updates the main
    // and profile screens.
    FetchAvatar();
    return;
  }
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr || ++uploadRepeats > kMaxCloudRepeats) {
    std::fprintf(stderr, "quarzel: avatar upload: giving up after %d attempts\n", uploadRepeats);
    Report(kUploadFailed);
    return;
  }
  backend->UploadAvatarPicture(std::move(picture), width, height,
                               Later(*this, &Self::OnUploadAvatarPictureComplete));
}

// Asks for the signed-in player's picture, also when repeating after a failure. It therefore
// leaves downloadRepeats alone; code that begins a new download resets the counter first, or the
// old failures would count against it.
void LoginAndRegistrationScreenHandler::FetchAvatar() {
  BackendManager* backend = BackendManager::Instance();
  const std::string uid = SignedInUid();
  // Initialized is part of the test because an empty id means "signed out" only once the back end
  // is ready. Before that, the stored player is kept and the call ends in the next check.
  if (backend != nullptr && backend->Initialized() && uid.empty() &&
      !PreferenceManager::Username().empty()) {
    // A player is stored but the cloud knows no sign-in (it expired, or was made on another
    // server): the device follows the cloud and asks the player to sign in again, rather
    // than look signed in while every cloud write fails.
    std::fprintf(stderr, "quarzel: the stored player has no cloud sign-in; signed out\n");
    if (auto* profile = Ui()->Handler<ProfileScreenHandler>(GameScreens::ProfileScreen))
      profile->ForgetPlayer();
    if (auto* main = Ui()->Handler<MainScreenHandler>(GameScreens::MainScreen)) {
      // The heads-up display is refreshed after ForgetPlayer, so that it is redrawn from the state
      // without a stored player.
      main->SetHUD();
      main->DisplayErrorMessage(kSignInAgain);
    }
    return;
  }
  if (backend == nullptr || uid.empty()) {
    std::fprintf(stderr, "quarzel: avatar: nobody is signed in to the cloud\n");
    return;
  }
  backend->GetAvatarPicture(uid, Later(*this, &Self::OnGetAvatarPictureComplete));
}

// A reported success with a null or empty picture counts as a failure and is repeated. A usable
// one goes to both screens that show the player's own picture.
void LoginAndRegistrationScreenHandler::OnGetAvatarPictureComplete(const PicturePtr& picture,
                                                                   AvatarResult result) {
  if (result == AvatarResult::Successfull && picture && !picture->Empty()) {
    if (auto* main = Ui()->Handler<MainScreenHandler>(GameScreens::MainScreen))
      main->SetAvatar(picture);
    if (auto* profile = Ui()->Handler<ProfileScreenHandler>(GameScreens::ProfileScreen))
      profile->SetPicture(picture);
    return;
  }
  // Each failure since the last reset adds one, so when the limit n is passed the counter stands
  // at n + 1, which is also the number of attempts printed.
  if (++downloadRepeats > kMaxCloudRepeats) {
    std::fprintf(stderr, "quarzel: avatar download: giving up after %d attempts\n",
                 downloadRepeats);
    Report(kPictureUnavailable);
    return;
  }
  FetchAvatar();
}

// Does nothing unless a name was refused earlier, so callers need no check of their own. The
// sign-out happens only if the open session is still that account's; a different session is left
// alone, and the remembered values are cleared either way.
void LoginAndRegistrationScreenHandler::ForgetUnnamedAccount() {
  if (unnamedUid.empty())
    return;
  // Without a record the app cannot sign in with the account: the cloud session goes too.
  if (AuthService* auth = CloudAuth(); auth && auth->CurrentUserId() == unnamedUid)
    auth->SignOut();
  unnamedUid.clear();
  unnamedEmail.clear();
}

void LoginAndRegistrationScreenHandler::AbandonSignIn(const std::string& text) {
  // Nothing was stored, so the app stays signed out; the cloud session goes with it.
  unnamedUid.clear();
  unnamedEmail.clear();
  // Lowered before the sign-out, so that record answers still under way are ignored when they
  // arrive.
  signingIn = false;
  if (AuthService* auth = CloudAuth())
    auth->SignOut();
  // The busy overlay goes first, then the message is shown on this screen.
  HideBusy();
  std::fprintf(stderr, "quarzel: sign-in: %s\n", text.c_str());
  DisplayErrorMessage(text);
}

// Avatar requests can end after the player has moved to another screen, so the text goes to
// whichever of three is showing. They are tried in order, profile, this overlay, main, and just
// one gets it; if none is showing, the message is dropped.
void LoginAndRegistrationScreenHandler::Report(const std::string& text) {
  UIManager* ui = Ui();
  if (ui == nullptr)
    return;
  if (ui->IsShowing(GameScreens::ProfileScreen)) {
    if (auto* profile = ui->Handler<ProfileScreenHandler>(GameScreens::ProfileScreen))
      profile->DisplayErrorMessage(text);
  } else if (ui->IsShowing(GameScreens::LoginAndRegistrationScreen)) {
    DisplayErrorMessage(text);
  } else if (ui->IsShowing(GameScreens::MainScreen)) {
    if (auto* main = ui->Handler<MainScreenHandler>(GameScreens::MainScreen))
      main->DisplayErrorMessage(text);
  }
}

// Every path that raises the overlay and then fails has to call HideBusy, as the failure branches
// and AbandonSignIn do; otherwise the form would stay covered.
void LoginAndRegistrationScreenHandler::ShowBusy() {
  Overlay(GameScreens::LoadingScreen);
}

void LoginAndRegistrationScreenHandler::HideBusy() {
  Hide(GameScreens::LoadingScreen);
}

// Shows the text in this overlay's own message panel. The flag is true for an error and false for
// a success, and the next edit of a field takes the message away.
void LoginAndRegistrationScreenHandler::DisplayErrorMessage(const std::string& text) {
  messages.Show(*this, true, text);
}
void LoginAndRegistrationScreenHandler::DisplaySuccessMessage(const std::string& text) {
  messages.Show(*this, false, text);
}
void LoginAndRegistrationScreenHandler::HideMessage() {
  messages.Hide();
}

}  // namespace quarzel
