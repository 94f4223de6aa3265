/*
 * Builds the main menu in code and keeps it in step with the player's sign-in state and coin
 * balance. Build lays out the buttons, binds them to the handler's methods and stores weak handles
 * to the parts that change later. When the screen is enabled, the sign-in state is read again,
 * which switches those parts on or off and then re-spaces the two rows of buttons. Chat, master
 * mode and online play first pass a shared test of connection and sign-in, while offline play
 * skips it. Pictures are requested through the login overlay's handler, and the wallet's event
 * refreshes the balance.
 */
#include "app/screens/main_screen_handler.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/ads/ads_manager.h"
#include "app/game_screen.h"
#include "app/ports/master_mode_port.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/screens/login_and_registration_screen_handler.h"
#include "app/screens/profile_screen_handler.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "app/wallet/iap_script.h"
#include "engine/game_manager.h"
#include "engine/presentation/dynamic_image.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/services/device_services.h"

namespace quarzel {
namespace {

constexpr const char* kNoConnection = "Internet connection interrupted";
constexpr const char* kSignInForRanks = "Sign in to see the ranks";

// An expired handle is skipped, so callers need not check whether the object still exists.
void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

// Works on its own copy, byte by byte: "ana" becomes "ANA", but a letter stored in several bytes
// is not converted as one letter. The lambda takes unsigned char because std::toupper has
// undefined behaviour for negative values other than EOF, which a plain char above 127 can be.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

// Object names and the order of children matter here: CentreRoundButtons finds the buttons by
// name, and SetHUDState finds the name text by its position under the profile button.
GameObject& MainScreenHandler::Build(Engine&, GameObject& canvas) {
  using ui::ButtonStyle;
  using ui::Icon;
  GameObject& root = ui::ScreenRoot(canvas, "MainScreen", false);
  auto& h = root.AddComponent<MainScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.35;
  // The menu grows from 90% to full size; easeOutBack runs slightly past the end value before it
  // settles there.
  anim.StartingValue = {0.9F, 0.9F, 1};
  anim.EndingValue = {1, 1, 1};
  anim.MyTweenType = Ease::easeOutBack;

  // Coins chip, top left.
  GameObject& chip = ui::Node(root, "CoinsChip", {-200, 570}, {260, 80});
  Image& chipGround = chip.AddComponent<Image>();
  chipGround.picture = ui::RoundedFill(260, 80, 40);
  chipGround.color = Color{0, 0, 0, 70};
  ui::AddImage(chip, "CoinIcon", {-92, 0}, {60, 60}, ui::Coin());
  h.Coins = ui::AddText(chip, "Coins", "0", {10, 0}, {130, 60}, 32, true,
                        ui::TextRole::OnBackground, TextAnchor::MiddleLeft)
                .Object()
                .Handle();
  Button& payin =
      ui::AddButton(chip, "PayinButton", "+", {98, 0}, {60, 60}, ButtonStyle::Icon, nullptr, 34);
  Bind<MainScreenHandler>(payin, h, [](MainScreenHandler& s) { s.OnCoinButtonClick(); });
  h.payin = payin.Object().Handle();

  // Sign-in or profile, top right.
  Button& login = ui::AddButton(root, "LoginButton", "Sign in", {210, 570}, {240, 84},
                                ButtonStyle::Accent, ui::IconPicture(Icon::Person), 28);
  Bind<MainScreenHandler>(login, h, [](MainScreenHandler& s) { s.OnLoginButtonClick(); });
  h.loginButton = login.Object().Handle();
  // Shares the position and size of the sign-in button, so only one of the two may be active;
  // SetHUDState switches them as a pair.
  GameObject& profile = ui::Node(root, "ProfileButton", {210, 570}, {240, 84});
  Image& profileGround = profile.AddComponent<Image>();
  profileGround.picture = ui::RoundedFill(240, 84, 42);
  profileGround.color = Color{0, 0, 0, 70};
  profileGround.raycastTarget = true;
  Button& profileButton = profile.AddComponent<Button>();
  Image& avatar = ui::AddImage(profile, "Avatar", {-80, 0}, {64, 64}, ui::DefaultAvatar());
  avatar.mask = MaskShape::Round;  // the round end of the pill
  // SetAvatar and AvatarPicture go through this component, not the plain Image, so the avatar
  // object must keep it. The fitted size repeats the 64 by 64 of the node above; change both
  // together.
  auto& fitted = avatar.Object().AddComponent<DynamicImage>();
  fitted.rectWidth = 64;
  fitted.rectHeight = 64;
  fitted.SetImage(ui::DefaultAvatar());
  h.avatarImage = avatar.Object().Handle();
  // Clear of the round picture, which ends at -48.
  ui::AddText(profile, "Name", "", {40, 0}, {150, 70}, 22, true, ui::TextRole::OnBackground,
              TextAnchor::MiddleLeft);
  Bind<MainScreenHandler>(profileButton, h, [](MainScreenHandler& s) { s.OnProfileButtonClick(); });
  h.profileButton = profile.Handle();

  ui::AddText(root, "Title", "QUARZEL", {0, 410}, {640, 120}, 88, true, ui::TextRole::OnBackground);
  ui::AddText(root, "Subtitle", "Dominoes where fives score", {0, 330}, {640, 50}, 28, false,
              ui::TextRole::OnBackground);

  Bind<MainScreenHandler>(ui::AddButton(root, "PlayOfflineButton", "Play offline", {0, 190},
                                        {560, 116}, ButtonStyle::Accent, nullptr, 38),
                          h, [](MainScreenHandler& s) { s.OnPlayOfflineButtonClick(); });
  Bind<MainScreenHandler>(ui::AddButton(root, "PlayMasterButton", "Master mode", {0, 55},
                                        {560, 116}, ButtonStyle::Accent, ui::Coin(), 38),
                          h, [](MainScreenHandler& s) { s.OnPlayMasterButtonClick(); });
  Bind<MainScreenHandler>(
      ui::AddButton(root, "PlayOnlineButton", "Play online", {0, -80}, {560, 116},
                    ButtonStyle::Accent, ui::IconPicture(Icon::Globe), 38),
      h, [](MainScreenHandler& s) { s.OnPlayOnlineButtonClick(); });

  struct Round {
    const char* name;
    const char* label;
    Icon icon;
    void (MainScreenHandler::*call)();
  };
  // A new entry here also needs the loop bound below raised and its name added to the list in
  // CentreRoundButtons, or it is not created or not re-spaced.
  const Round rounds[] = {
      {"LeaderboardButton", "Ranks", Icon::Trophy, &MainScreenHandler::OnLeaderboardButtonClick},
      {"SettingsButton", "Settings", Icon::Gear, &MainScreenHandler::OnSettingsButtonClick},
      {"HowToPlayButton", "Rules", Icon::Question, &MainScreenHandler::OnHowToPlayButtonClick},
      {"AboutUsButton", "About", Icon::Info, &MainScreenHandler::OnAboutUsButtonClick},
      {"ChatButton", "Chat", Icon::Chat, &MainScreenHandler::OpenChat},
  };
  for (int i = 0; i < 5; ++i) {
    const Round& r = rounds[i];
    // Centres run -264, -132, 0, 132, 264. The step of 132 leaves 2 units between neighbouring
    // captions, which are 130 wide. CentreRoundButtons uses the same step.
    const float x = static_cast<float>(-264 + i * 132);
    Button& b = ui::AddButton(root, r.name, "", {x, -240}, {104, 104}, ButtonStyle::Icon,
                              ui::IconPicture(r.icon));
    ui::AddText(b.Object(), "Caption", r.label, {0, -76}, {130, 36}, 22, true,
                ui::TextRole::OnBackground);
    // The member pointer is copied into the lambda because r refers to the local array, which is
    // gone by the time a button is pressed.
    auto call = r.call;
    Bind<MainScreenHandler>(b, h, [call](MainScreenHandler& s) { (s.*call)(); });
    // Converting to std::string compares the text; comparing two const char pointers would compare
    // addresses.
    if (std::string(r.name) == "LeaderboardButton") {
      h.leaderboardButton = b.Object().Handle();
      // Over the dimmed button while signed out: a press says why it does not open.
      GameObject& hint = ui::Node(b.Object(), "SignInHint", {0, 0}, {104, 104});
      Image& catcher = hint.AddComponent<Image>();
      // Fully transparent, yet still a raycast target, so it takes the press without hiding the
      // icon beneath.
      catcher.color = Color{0, 0, 0, 0};
      catcher.raycastTarget = true;
      Bind<MainScreenHandler>(hint.AddComponent<Button>(), h, [](MainScreenHandler& s) {
        s.DisplayErrorMessage(kSignInForRanks);
        s.ButtonSound();
      });
      // Starts off; CentreRoundButtons turns it on whenever the leaderboard button is not
      // interactable.
      hint.SetActive(false);
    }
    if (std::string(r.name) == "ChatButton")
      h.Chat = b.Object().Handle();
  }

  Button& payoutButton = ui::AddButton(root, "PayoutButton", "Cash out", {-190, -410}, {230, 80},
                                       ButtonStyle::Accent, ui::Coin(), 26);
  Bind<MainScreenHandler>(payoutButton, h, [](MainScreenHandler& s) { s.openPayout(); });
  h.payout = payoutButton.Object().Handle();
  // Only a signed-in player has coins to pay out; signing in switches it on.
  payoutButton.Object().SetActive(false);
  Bind<MainScreenHandler>(ui::AddButton(root, "VirelleButton", "Virelle", {0, -410}, {160, 80},
                                        ButtonStyle::Accent, nullptr, 26),
                          h, [](MainScreenHandler& s) { s.GotoVirelle(); });
  Bind<MainScreenHandler>(ui::AddButton(root, "QuitButton", "Quit", {190, -410}, {230, 80},
                                        ButtonStyle::Danger, ui::IconPicture(Icon::Power), 26),
                          h, [](MainScreenHandler& s) { s.OnQuitButtonClick(); });

  // The coin-package panel belongs to the wallet; the menu only switches it on.
  h.IAP_panel = iap_script::Build(root).Handle();

  h.messages.Build(root, MessagePanelOptions{});
  return root;
}

void MainScreenHandler::Start() {
  WalletPort* wallet = Services().wallet;
  if (wallet != nullptr)
    Listen(wallet->coinUpdate, [this] { UpdateCoin(); });
  // The event only reports later changes, so the current balance is written once here.
  UpdateCoin();
  if (PreferenceManager::IsSignedIn())
    Invoke("FetchProfilePicture", 1.0, [this] { FetchProfilePicture(); });
}

// Only starts the request. The picture arrives later through SetAvatar, and the avatar keeps what
// it shows until then.
void MainScreenHandler::FetchProfilePicture() {
  if (auto* login =
          Ui()->Handler<LoginAndRegistrationScreenHandler>(GameScreens::LoginAndRegistrationScreen))
    login->FetchAvatar();
}

void MainScreenHandler::SetAvatar(PicturePtr picture) {
  if (auto o = avatarImage.lock()) {
    if (auto* fitted = o->GetComponent<DynamicImage>())
      fitted->SetImage(std::move(picture));
  }
}

// Returns null when the avatar object or its DynamicImage is gone, so callers must allow for that.
PicturePtr MainScreenHandler::AvatarPicture() const {
  auto o = avatarImage.lock();
  const auto* fitted = o ? o->GetComponent<DynamicImage>() : nullptr;
  return fitted != nullptr ? fitted->GetImage() : nullptr;
}

void MainScreenHandler::OnEnable() {
  if (auto* game = GameManager::Instance()) {
    // Clears the choices of the previous game, so a new one starts with neither a player count nor
    // a game type selected.
    game->NumberOfPlayers.reset();
    game->GameType.reset();
  }
  SetHUD();
  UpdateCoin();
  if (auto* ads = AdsManager::Instance())
    ads->DisplayBannerAd();
}

// Works from what is active and interactable at this moment, so it has to run after SetHUDState. A
// name that is not found is left out of its row.
void MainScreenHandler::CentreRoundButtons() {
  std::vector<GameObject*> shown;
  for (const char* name :
       {"LeaderboardButton", "SettingsButton", "HowToPlayButton", "AboutUsButton", "ChatButton"}) {
    if (GameObject* b = Object().Find(name); b != nullptr && b->ActiveSelf())
      shown.push_back(b);
  }
  // With five buttons the first centre is -264; with four, chat being hidden, it is -198 and the
  // rest follow at -66, 66 and 198. The empty test matters because size() is unsigned and 0 - 1
  // would wrap to a huge number.
  const float first = -66.0F * static_cast<float>(shown.empty() ? 0 : shown.size() - 1);
  for (std::size_t i = 0; i < shown.size(); ++i)
    shown[i]->transform.localPosition.x = first + 132.0F * static_cast<float>(i);
  // The bottom row likewise, by the widths of the buttons shown.
  std::vector<GameObject*> row;
  float width = 0;
  for (const char* name : {"PayoutButton", "VirelleButton", "QuitButton"}) {
    if (GameObject* b = Object().Find(name); b != nullptr && b->ActiveSelf()) {
      // The gap of 20 is counted only between buttons, not before the first.
      width += b->transform.size.x + (row.empty() ? 0.0F : 20.0F);
      row.push_back(b);
    }
  }
  // All three buttons give 230 + 20 + 160 + 20 + 230 = 660, so x starts at -330 and the centres
  // are -215, 0 and 215. Without the payout button the width is 410 and the centres are -125 and
  // 90.
  float x = -width / 2;
  for (GameObject* b : row) {
    b->transform.localPosition.x = x + b->transform.size.x / 2;
    x += b->transform.size.x + 20.0F;
  }
  // A leaderboard that cannot be opened looks it, and a press on it says why.
  if (auto b = leaderboardButton.lock()) {
    const bool opens = b->GetComponent<Button>()->interactable;
    if (GameObject* icon = b->Find("Icon"))
      icon->GetComponent<Image>()->color.a = opens ? 255 : 110;
    if (GameObject* hint = b->Find("SignInHint"))
      hint->SetActive(!opens);
  }
}

// The order is fixed: the state decides which buttons are shown and whether the leaderboard opens,
// and the layout reads both.
void MainScreenHandler::SetHUD() {
  SetHUDState();
  CentreRoundButtons();
}

// Takes the sign-in state from the stored preferences and sets CanPlayMultiplayer, which
// OnlineAvailable relies on.
void MainScreenHandler::SetHUDState() {
  const bool signedIn = PreferenceManager::IsSignedIn();
  if (!signedIn) {
    SetActive(profileButton, false);
    SetActive(loginButton, true);
    if (auto b = leaderboardButton.lock())
      b->GetComponent<Button>()->interactable = false;
    SetActive(payin, false);
    SetActive(Chat, false);
    CanPlayMultiplayer = false;
    return;
  }
  if (auto* profile = Ui()->Handler<ProfileScreenHandler>(GameScreens::ProfileScreen))
    profile->SetProfileFromCache();
  if (auto p = profileButton.lock()) {
    // Child 0 is the avatar and child 1 the name, in the order Build adds them; a child inserted
    // before the name would break this lookup.
    if (GameObject* name = p->Child(1))
      name->GetComponent<Text>()->text = Upper(PreferenceManager::Username());
  }
  SetActive(profileButton, true);
  SetActive(loginButton, false);
  if (auto b = leaderboardButton.lock())
    b->GetComponent<Button>()->interactable = true;
  SetActive(payin, true);
  SetActive(payout, true);
  SetActive(Chat, true);
  CanPlayMultiplayer = true;
}

// Shows 0 when there is no wallet service.
void MainScreenHandler::UpdateCoin() {
  WalletPort* wallet = Services().wallet;
  if (auto c = Coins.lock())
    c->GetComponent<Text>()->text = std::to_string(wallet != nullptr ? wallet->Coins() : 0);
}

// The connection is tested first, so a player who is both offline and signed out gets the message
// and not the login overlay. A missing GameManager counts as no connection.
bool MainScreenHandler::OnlineAvailable() {
  const GameManager* game = GameManager::Instance();
  if (game == nullptr || !game->connectedToRoomServer) {
    DisplayErrorMessage(kNoConnection);
    return false;
  }
  if (!CanPlayMultiplayer) {
    Overlay(GameScreens::LoginAndRegistrationScreen);
    return false;
  }
  return true;
}

void MainScreenHandler::OnLoginButtonClick() {
  Overlay(GameScreens::LoginAndRegistrationScreen);
  ButtonSound();
}

void MainScreenHandler::OnProfileButtonClick() {
  Overlay(GameScreens::ProfileScreen);
  ButtonSound();
}

void MainScreenHandler::OnLeaderboardButtonClick() {
  Show(GameScreens::LeaderboardScreen);
  ButtonSound();
}

void MainScreenHandler::OnHowToPlayButtonClick() {
  Overlay(GameScreens::RulesScreen);
  ButtonSound();
}

void MainScreenHandler::OnAboutUsButtonClick() {
  Overlay(GameScreens::AboutUsScreen);
  ButtonSound();
}

void MainScreenHandler::OnSettingsButtonClick() {
  Show(GameScreens::SettingsScreen);
  ButtonSound();
}

void MainScreenHandler::OnQuitButtonClick() {
  Overlay(GameScreens::QuitScreen);
  ButtonSound();
}

void MainScreenHandler::OnCoinButtonClick() {
  if (auto panel = IAP_panel.lock()) {
    if (auto* packages = panel->GetComponent<iap_script>())
      packages->open_iap();
  }
  ButtonSound();
}

void MainScreenHandler::openPayout() {
  if (WalletPort* wallet = Services().wallet)
    wallet->OpenForTransaction();
}

void MainScreenHandler::GotoVirelle() {
  DeviceServices* device = Services().device;
  // A missing device service and a refused link end in the same message.
  if (device == nullptr || !device->OpenUrl(Services().settings.makerPlatformUrl))
    DisplayErrorMessage("Could not open a browser");
}

void MainScreenHandler::OpenChat() {
  if (OnlineAvailable()) {
    if (WalletPort* wallet = Services().wallet)
      wallet->OpenCHat();
  }
  ButtonSound();
}

void MainScreenHandler::OnPlayOfflineButtonClick() {
  // Clears the flag that an earlier master mode game may have set, before the next screen opens.
  // Unlike the wallet, masterMode is used without a null test, so the service must be present.
  Services().masterMode->SetMasterModePlaying(false);
  ButtonSound();
  Show(GameScreens::SelectGameTypeScreen);
  Services().masterMode->OnOfflineModeClick();
}

void MainScreenHandler::OnPlayMasterButtonClick() {
  if (OnlineAvailable()) {
    Services().masterMode->SetMasterModePlaying(true);
    ButtonSound();
    Show(GameScreens::SelectGameTypeScreen);
    Services().masterMode->OnMasterModeClick();
    if (WalletPort* wallet = Services().wallet) {
      wallet->CreateNewMatch();
      // Set after CreateNewMatch so that the mark lands on the new match and not on the one before
      // it.
      wallet->CurrentMatch().playWithBotorPlayer = "Bot";
    }
  }
  ButtonSound();
}

void MainScreenHandler::OnPlayOnlineButtonClick() {
  if (OnlineAvailable()) {
    Show(GameScreens::OnlineMultiplayerScreen);
    if (WalletPort* wallet = Services().wallet)
      wallet->CreateNewMatch();
  }
  ButtonSound();
}

void MainScreenHandler::DisplayErrorMessage(const std::string& text) {
  // The flag picks the kind of message: true for an error, false for a success.
  messages.Show(*this, true, text);
}
void MainScreenHandler::DisplaySuccessMessage(const std::string& text) {
  messages.Show(*this, false, text);
}
void MainScreenHandler::HideMessage() {
  messages.Hide();
}

}  // namespace quarzel
