/*
 * Builds the online lobby in code and answers its presses. Build puts the handler on the screen's
 * root first and hands it by reference to the create, join and confirmation components, which
 * reach the wallet, the messages and the banner through it. The panels are made once and left
 * inactive; the lobby keeps weak handles to them, and a press only switches the matching one on.
 * Room rows are made separately by CreateRoomRow, under the list's content object. Coins and the
 * match fee live in the wallet and the winning points in the preferences, so the screen holds no
 * copy of them.
 */
#include "app/screens/online_multiplayer_screen_handler.h"

#include "app/ads/ads_manager.h"
#include "app/game_panel.h"
#include "app/game_screen.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "online/lobby/create_private_room_handler.h"
#include "online/lobby/create_public_room_handler.h"
#include "online/lobby/join_private_room_handler.h"
#include "online/lobby/private_join_room_confirmation.h"
#include "online/lobby/room_element.h"
#include "online/rooms/room_listing_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/engine/toggle.h"

namespace quarzel {
namespace {

using H = OnlineMultiplayerScreenHandler;

// Calls an operation of a lobby component on a press, for as long as it lives.
template <typename C>
void BindTo(Button& button, C& component, void (C::*call)()) {
  // The lambda holds the component by reference, so it has to go through the component's own
  // Listen; a listener tied only to the button could outlive the component and call into a dead
  // object.
  component.Listen(button.onClick, [&component, call] { (component.*call)(); });
}

// A dimmed full-screen veil holding a panel that scales in; the veil is the panel's
// object as far as opening and closing go.
GameObject& Veil(GameObject& root, const std::string& name, Vec2 panelSize, GameObject** panel) {
  GameObject& veil = ui::Node(root, name, {0, 0}, {720, 1280});
  Image& dim = veil.AddComponent<Image>();
  dim.color = Color{8, 10, 16, 170};
  // The veil takes the touches that miss the panel, so the lobby's buttons underneath cannot be
  // pressed while it is open.
  dim.raycastTarget = true;
  GameObject& p = ui::Panel(veil, "Panel", {0, 40}, panelSize);
  // The animation sits on the inner panel, so the dimming covers the whole screen at once while
  // only the panel grows from 0.6 to full size.
  auto& anim = p.AddComponent<GamePanel>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.StartingValue = {0.6F, 0.6F, 1};
  anim.EndingValue = {1, 1, 1};
  *panel = &p;
  return veil;
}

void Label(GameObject& panel, const std::string& name, const std::string& text, float y) {
  ui::AddText(panel, name, text, {-20, y}, {500, 40}, 24, true, ui::TextRole::Muted,
              TextAnchor::MiddleLeft);
}

TextInput& KeyField(GameObject& panel, float y) {
  TextInput& key = ui::AddInput(panel, "RoomKeyInput", "Room key", {0, y}, {520, 84});
  // The service's limit on room names.
  key.characterLimit = 64;
  return key;
}

// The fee field, the winning-points toggles and the fee notification, from `top` down.
void FeeAndPoints(GameObject& panel, CreateRoomHandler& h, float top) {
  // Everything hangs off `top`, because the two create panels start at different heights. With top
  // = 100 the fee field lands at 45, the toggles at -90 and the notification at -170, above the
  // private panel's buttons at -310. With top = 130 they land at 75, -60 and -140, above the
  // public panel's buttons at -250. A row added here has to fit both.
  Label(panel, "EntryFeeLabel", "Entry fee (coins)", top);
  // Despite its name, entryKeyInputTextField receives the fee field; the room key has its own
  // roomKeyInputTextField.
  h.entryKeyInputTextField =
      ui::AddInput(panel, "EntryFeeInput", "Entry fee", {0, top - 55}, {520, 84}).Object().Handle();
  Label(panel, "WinningPointsLabel", "Winning points", top - 130);
  // The member pointer in a row tells the loop which field of the handler keeps that toggle's
  // handle, so another score needs a field in CreateRoomHandler as well as a row here.
  const struct {
    const char* name;
    const char* label;
    int points;
    std::weak_ptr<GameObject> CreateRoomHandler::*field;
  } toggles[] = {{"FiftyToggle", "50", 50, &CreateRoomHandler::fiftyTogglePrivateRoom},
                 {"HundredToggle", "100", 100, &CreateRoomHandler::hundredTogglePrivateRoom},
                 {"OneFiftyToggle", "150", 150, &CreateRoomHandler::oneFiftyTogglePrivateRoom}};
  // The centres fall at -180, 0 and 180; with toggles 160 wide that leaves gaps of 20.
  float x = -180;
  for (const auto& t : toggles) {
    Toggle& toggle = ui::AddChoiceToggle(panel, t.name, t.label, {x, top - 190}, {160, 72});
    // Copied out of the row because the table is local to this function: the listener runs long
    // after it has returned, when a reference to `t` would dangle.
    const int points = t.points;
    // The new on/off state is dropped, so the handler is called with the toggle's points whichever
    // way the toggle went.
    h.Listen(toggle.onValueChanged,
             [&h, points](bool) { h.OnSelectWinningScoreToggleClick(points); });
    h.*(t.field) = toggle.Object().Handle();
    x += 180;
  }
  GameObject& note = ui::Node(panel, "Notification", {0, top - 270}, {520, 56});
  ui::AddImage(note, "Icon", {-230, 0}, {40, 40}, ui::IconPicture(ui::Icon::Error));
  h.notificationText = ui::AddText(note, "Text", "", {26, 0}, {450, 56}, 26, true,
                                   ui::TextRole::OnPanel, TextAnchor::MiddleLeft)
                           .Object()
                           .Handle();
  h.notification = note.Handle();
  note.SetActive(false);
}

// The action belongs to the concrete handler C, while Close comes from its base LobbyPanel.
// BindTo's type is spelled out for Close because the compiler would otherwise deduce C from the
// component and LobbyPanel from the method, and reject the call.
template <typename C>
void ActionButtons(GameObject& panel, C& h, const std::string& name, const std::string& label,
                   void (C::*action)(), float y) {
  BindTo<C>(ui::AddButton(panel, name, label, {-140, y}, {250, 92}), h, action);
  BindTo<LobbyPanel>(
      ui::AddButton(panel, "CloseButton", "Close", {140, y}, {250, 92}, ui::ButtonStyle::Neutral),
      h, &LobbyPanel::OnCloseButtonClick);
}

GameObject& BuildCreatePrivatePanel(GameObject& root, H& lobby) {
  GameObject* panel = nullptr;
  GameObject& veil = Veil(root, "CreatePrivateRoomPanel", {620, 780}, &panel);
  // The component sits on the veil, the object that is switched on and off, so it becomes active
  // and inactive together with its panel.
  auto& h = veil.AddComponent<CreatePrivateRoomHandler>(lobby);
  ui::AddText(*panel, "Title", "Create a private room", {0, 340}, {560, 64}, 36, true,
              ui::TextRole::OnPanel);
  ui::AddText(*panel, "Body", "Friends join it by its key.", {0, 285}, {560, 40}, 24, false,
              ui::TextRole::Muted);
  Label(*panel, "RoomKeyLabel", "Room key", 230);
  TextInput& key = KeyField(*panel, 175);
  h.roomKeyInputTextField = key.Object().Handle();
  // The new text is not passed on, so the handler has to read it from the field; that is why its
  // handle is stored before the listener is added.
  h.Listen(key.onValueChanged, [&h](const std::string&) { h.OnInputFieldValueChanged(); });
  FeeAndPoints(*panel, h, 100);
  ActionButtons<CreatePrivateRoomHandler>(*panel, h, "CreateButton", "Create",
                                          &CreatePrivateRoomHandler::OnCreatePrivateRoomButtonClick,
                                          -310);
  // Switched off only once everything is built and bound; the lobby's button switches the veil on.
  veil.SetActive(false);
  return veil;
}

GameObject& BuildCreatePublicPanel(GameObject& root, H& lobby) {
  GameObject* panel = nullptr;
  GameObject& veil = Veil(root, "CreatePublicRoomPanel", {620, 660}, &panel);
  auto& h = veil.AddComponent<CreatePublicRoomHandler>(lobby);
  ui::AddText(*panel, "Title", "Create a public room", {0, 270}, {560, 64}, 36, true,
              ui::TextRole::OnPanel);
  ui::AddText(*panel, "Body",
              "Anyone in the lobby can join. Both players pay the fee; the "
              "winner takes twice the fee.",
              {0, 200}, {560, 80}, 24, false, ui::TextRole::Muted);
  // There is no key field here, so the fee block starts 30 higher than in the private panel.
  FeeAndPoints(*panel, h, 130);
  ActionButtons<CreatePublicRoomHandler>(*panel, h, "CreateButton", "Create",
                                         &CreatePublicRoomHandler::OnCreatePublicRoomButtonClick,
                                         -250);
  veil.SetActive(false);
  return veil;
}

// Asks for the key alone. The fee reaches the player afterwards, through ConfirmPrivateJoin, which
// takes it together with the key.
GameObject& BuildJoinPrivatePanel(GameObject& root, H& lobby) {
  GameObject* panel = nullptr;
  GameObject& veil = Veil(root, "JoinPrivateRoomPanel", {620, 520}, &panel);
  auto& h = veil.AddComponent<JoinPrivateRoomHandler>(lobby);
  ui::AddText(*panel, "Title", "Join a private room", {0, 200}, {560, 64}, 36, true,
              ui::TextRole::OnPanel);
  ui::AddText(*panel, "Body", "Enter the key your friend shared with you.", {0, 130}, {560, 70}, 26,
              false, ui::TextRole::Muted);
  TextInput& key = KeyField(*panel, 30);
  h.roomKeyInputTextField = key.Object().Handle();
  h.Listen(key.onValueChanged, [&h](const std::string&) { h.OnInputFieldValueChanged(); });
  ActionButtons<JoinPrivateRoomHandler>(
      *panel, h, "JoinButton", "Join", &JoinPrivateRoomHandler::OnJoinPrivateRoomButtonClick, -150);
  veil.SetActive(false);
  return veil;
}

// Only the veil is switched off at the end. The component stays active with the lobby and is found
// through its Instance, which ConfirmPrivateJoin relies on to open the question.
void BuildConfirmation(GameObject& root, H& lobby) {
  // The component sits on the lobby's root so that it is registered whenever the lobby is.
  auto& confirm = root.AddComponent<PrivateJoinRoomConfirmation>(lobby);
  GameObject* panel = nullptr;
  GameObject& veil = Veil(root, "ConfirmationPannel", {600, 440}, &panel);
  ui::AddText(*panel, "Title", "Join private room", {0, 150}, {540, 60}, 36, true,
              ui::TextRole::OnPanel);
  ui::AddImage(*panel, "CoinIcon", {0, 80}, {56, 56}, ui::Coin());
  confirm.ShowCoins =
      ui::AddText(*panel, "ShowCoins", "", {0, -5}, {540, 110}, 28, false, ui::TextRole::OnPanel)
          .Object()
          .Handle();
  BindTo<PrivateJoinRoomConfirmation>(
      ui::AddButton(*panel, "YesButton", "Yes", {-130, -140}, {230, 92}), confirm,
      &PrivateJoinRoomConfirmation::JoinRoom);
  BindTo<PrivateJoinRoomConfirmation>(
      ui::AddButton(*panel, "NoButton", "No", {130, -140}, {230, 92}, ui::ButtonStyle::Neutral),
      confirm, &PrivateJoinRoomConfirmation::OnNoButtonClick);
  confirm.ConfirmationPannel = veil.Handle();
  veil.SetActive(false);
}

}  // namespace

RoomElement* OnlineMultiplayerScreenHandler::CreateRoomRow(GameObject& content) {
  // The lobby is found by walking up from `content`, since a row needs it as its shell; content
  // placed outside a lobby yields null, and no half-built row is left behind.
  auto* lobby = content.GetComponentInParent<OnlineMultiplayerScreenHandler>();
  if (lobby == nullptr)
    return nullptr;
  const float w = 620;
  // The height is the list manager's own constant, so row and list agree on it. The ground is
  // drawn 9 shorter, which leaves a gap between rows stacked at that height.
  const float h = RoomListingManager::kRowHeight;
  GameObject& row = ui::Node(content, "RoomElement", {0, 0}, {w, h});
  ui::RowGround(row, static_cast<int>(w), static_cast<int>(h - 9));
  auto& element = row.AddComponent<RoomElement>(*lobby);
  // The texts start empty; RoomElement gets their handles so that it can fill them in for its
  // room.
  element.roomStatus = ui::AddText(row, "RoomStatus", "", {-180, 14}, {230, 36}, 24, true,
                                   ui::TextRole::OnPanel, TextAnchor::MiddleLeft)
                           .Object()
                           .Handle();
  element.playersStatus = ui::AddText(row, "PlayersStatus", "", {-180, -18}, {230, 32}, 22, false,
                                      ui::TextRole::Muted, TextAnchor::MiddleLeft)
                              .Object()
                              .Handle();
  ui::AddImage(row, "CoinIcon", {20, 0}, {38, 38}, ui::Coin());
  Text& fee = ui::AddText(row, "EntryFee", "", {92, 0}, {100, 50}, 28, true, ui::TextRole::OnPanel,
                          TextAnchor::MiddleLeft);
  // The fee box is only 100 wide, so a long number has to stay on one line instead of breaking
  // into two.
  fee.wrap = false;
  element.entryFee = fee.Object().Handle();
  Button& join = ui::AddButton(row, "JoinButton", "Join", {228, 0}, {140, 62},
                               ui::ButtonStyle::Accent, nullptr, 26);
  // The press is bound to the row's own element and not to the lobby, so it ends when that row is
  // removed.
  BindTo<RoomElement>(join, element, &RoomElement::OnJoinRoomButtonClick);
  element.joinButton = join.Object().Handle();
  return &element;
}

GameObject& OnlineMultiplayerScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "OnlineMultiplayerScreen", false);
  auto& h = root.AddComponent<OnlineMultiplayerScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.35;
  // The screen's centre slides from x 1080 to 360, one full width of 720 to the left, while y
  // stays at 640, the middle of 1280.
  anim.StartingValue = {1080, 640, 0};
  anim.EndingValue = {360, 640, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  Button* back = nullptr;
  ui::TitleBar(root, "Play online", &back);
  Bind<H>(*back, h, [](H& s) { s.OnBackButtonClick(); });

  // The names RoomsPanel, PublicRoomsList and Content are spelled out in kContentPath, so renaming
  // or re-parenting one of them means changing that path too.
  GameObject& panel = ui::Panel(root, "RoomsPanel", {0, 140}, {660, 660});
  ui::AddText(panel, "Title", "Public rooms", {0, 265}, {560, 60}, 34, true, ui::TextRole::OnPanel);
  GameObject& list = ui::Node(panel, "PublicRoomsList", {0, -40}, {620, 550});
  auto& scroll = list.AddComponent<ScrollList>();
  // Starts with no height and no rows; rows are built under it by CreateRoomRow.
  GameObject& content = ui::Node(list, "Content", {0, 0}, {620, 0});
  scroll.content = content.Handle();
  h.publicRoomsContent = content.Handle();
  h.roomsMessageText = ui::AddText(panel, "NoRoomsText", "No open rooms right now.", {0, -20},
                                   {540, 60}, 28, false, ui::TextRole::Muted)
                           .Object()
                           .Handle();

  Bind<H>(ui::AddButton(root, "CreatePublicRoomButton", "Create public room", {0, -260}, {560, 100},
                        ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Globe)),
          h, [](H& s) { s.OnCreatePublicRoomButtonClick(); });
  Bind<H>(ui::AddButton(root, "CreatePrivateRoomButton", "Create private room", {0, -370},
                        {560, 100}, ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Lock)),
          h, [](H& s) { s.OnCreatePrivateRoomButtonClick(); });
  Bind<H>(ui::AddButton(root, "JoinPrivateRoomButton", "Join with a key", {0, -480}, {560, 100},
                        ui::ButtonStyle::Neutral, ui::IconPicture(ui::Icon::Person)),
          h, [](H& s) { s.OnJoinPrivateRoomButtonClick(); });

  // The panels follow the lobby's list and buttons so that they are drawn over them, and the
  // message panel comes last so that an error raised from an open panel is not hidden behind it.
  h.createPublicRoomPanel = BuildCreatePublicPanel(root, h).Handle();
  h.createPrivateRoomPanel = BuildCreatePrivatePanel(root, h).Handle();
  h.joinPrivateRoomPanel = BuildJoinPrivatePanel(root, h).Handle();
  BuildConfirmation(root, h);
  h.messages.Build(root, MessagePanelOptions{});
  return root;
}

// A panel left open on an earlier visit is closed, so the lobby opens on its room list. Handles
// that are empty or expired are skipped, so this can run before Build has set them.
void OnlineMultiplayerScreenHandler::OnEnable() {
  for (auto* panel : {&createPrivateRoomPanel, &createPublicRoomPanel, &joinPrivateRoomPanel}) {
    if (auto p = panel->lock())
      p->SetActive(false);
  }
  ShowBannerAd();
}

void OnlineMultiplayerScreenHandler::OnDisable() {
  // A hide still due would bring the banner back over the next screen.
  if (IsInvoking("HideMessage")) {
    // Cancelling alone would leave the message standing for the next visit, so it is taken down at
    // once. The string has to match the name the hide was scheduled under.
    CancelInvoke("HideMessage");
    messages.Hide();
  }
}

void OnlineMultiplayerScreenHandler::Update() {
  auto notice = roomsMessageText.lock();
  // Checked again on each update, so the notice follows the list without being told of changes. A
  // listing manager that does not exist counts as an empty list.
  const RoomListingManager* listing = RoomListingManager::Instance();
  if (notice)
    notice->SetActive(listing == nullptr || listing->roomsList.empty());
}

void OnlineMultiplayerScreenHandler::OnBackButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

// Activating the veil brings up the dimming and the panel together. The other two openers work the
// same way, and with an expired handle only the sound plays.
void OnlineMultiplayerScreenHandler::OnCreatePrivateRoomButtonClick() {
  if (auto p = createPrivateRoomPanel.lock())
    p->SetActive(true);
  ButtonSound();
}

void OnlineMultiplayerScreenHandler::OnJoinPrivateRoomButtonClick() {
  if (auto p = joinPrivateRoomPanel.lock())
    p->SetActive(true);
  ButtonSound();
}

void OnlineMultiplayerScreenHandler::OnCreatePublicRoomButtonClick() {
  if (auto p = createPublicRoomPanel.lock())
    p->SetActive(true);
  ButtonSound();
}

// The flag separates the two kinds of message: true for an error, false for a success.
void OnlineMultiplayerScreenHandler::DisplayErrorMessage(const std::string& text) {
  messages.Show(*this, true, text);
}
void OnlineMultiplayerScreenHandler::DisplaySuccessMessage(const std::string& text) {
  messages.Show(*this, false, text);
}
void OnlineMultiplayerScreenHandler::HideMessage() {
  messages.Hide();
}

// Nothing is joined here: the key and fee are only put before the player, and Yes leads to
// PrivateJoinRoomConfirmation::JoinRoom.
void OnlineMultiplayerScreenHandler::ConfirmPrivateJoin(const std::string& roomKey, int fee) {
  if (auto* confirm = PrivateJoinRoomConfirmation::Instance())
    confirm->SetupNotification(roomKey, fee);
}

int OnlineMultiplayerScreenHandler::Coins() const {
  // Without a wallet the player counts as having 0 coins, so a fee of 50 compares as too high.
  WalletPort* wallet = Services().wallet;
  return wallet != nullptr ? wallet->Coins() : 0;
}

// The fee is written straight into the wallet's current match; without a wallet it is dropped
// silently.
void OnlineMultiplayerScreenHandler::SetMatchEntryFee(int fee) {
  if (WalletPort* wallet = Services().wallet)
    wallet->CurrentMatch().entryFee = fee;
}

// The same PreferenceManager name reads without an argument and writes with one, as
// StoreWinningPoints does.
int OnlineMultiplayerScreenHandler::StoredWinningPoints() const {
  return PreferenceManager::WinningPoints();
}

void OnlineMultiplayerScreenHandler::StoreWinningPoints(int points) {
  PreferenceManager::WinningPoints(points);
}

void OnlineMultiplayerScreenHandler::ShowBannerAd() {
  if (auto* ads = AdsManager::Instance())
    ads->DisplayBannerAd();
}

void OnlineMultiplayerScreenHandler::ShowLoadingScreen() {
  // Laid over the lobby with Overlay instead of replacing it with Show.
  Overlay(GameScreens::LoadingScreen);
}

}  // namespace quarzel
