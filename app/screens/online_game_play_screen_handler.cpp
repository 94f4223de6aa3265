/*
 * Builds and drives the screen over an online match, from the waiting banner to the settled result
 * and the way back to the menu. Build makes the widgets once and hands the handler their handles;
 * OnEnable then brings panels and flags back to a fresh state for each match. The match reports
 * through the sink registered in Awake, and DisplayResult settles the wallet and the statistics
 * once per match, guarded by resultShown. Yes and Home both end in LeaveSequence, which waits for
 * the room to be left before it sends the match record and loads the first scene. The leaving flag
 * keeps a second leave, or a disconnect during the leave, from acting again.
 */
#include "app/screens/online_game_play_screen_handler.h"

#include <cstdint>
#include <cstdio>
#include <functional>

#include "app/ads/ads_manager.h"
#include "app/first_scene.h"
#include "app/game_screen.h"
#include "app/ports/share_sheet.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/screens/match_dialogs.h"
#include "app/screens/result_panel_view.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "engine/game_manager.h"
#include "online/match/online_match_rules.h"
#include "online/network/network_manager.h"
#include "online/rooms/room_records.h"
#include "online/seats/nickname.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

using H = OnlineGamePlayScreenHandler;

// A handle that was never set or whose object is gone is ignored, so callers need no check of
// their own.
void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

// An expired handle counts as not active.
bool IsActive(const std::weak_ptr<GameObject>& o) {
  auto p = o.lock();
  return p && p->ActiveSelf();
}

// Does nothing when the object is gone or carries no Text component.
void SetLabel(const std::weak_ptr<GameObject>& object, const std::string& text) {
  if (auto o = object.lock()) {
    if (auto* t = o->GetComponent<Text>())
      t->text = text;
  }
}

// Seat 1..4 of a seat name; 0 for any other text.
int SeatOfNickname(const std::string& name) {
  // SeatIndex counts from 0, hence the + 1; that leaves 0 free to mean that no seat matches, as
  // with an empty winner name.
  const auto seat = online::FromName<online::Nickname>(name);
  return seat ? online::SeatIndex(*seat) + 1 : 0;
}

// Built hidden and with empty labels; Update fills them in and switches the banner while the room
// has free places.
void BuildWaitingBanner(GameObject& root, H& h) {
  // Over the top edge of the table, clear of the board's centre and of the seat icons.
  GameObject& banner = ui::Node(root, "WaitingBanner", {-30, 590}, {440, 92});
  Image& ground = banner.AddComponent<Image>();
  ground.picture = ui::RoundedFill(440, 92, 30);
  ground.color = Color{0, 0, 0, 140};
  h.roomNameText =
      ui::AddText(banner, "RoomName", "", {0, 18}, {410, 40}, 26, true, ui::TextRole::OnButton)
          .Object()
          .Handle();
  h.playersText =
      ui::AddText(banner, "PlayersText", "", {0, -22}, {410, 34}, 22, false, ui::TextRole::OnButton)
          .Object()
          .Handle();
  banner.SetActive(false);
  h.waitingBanner = banner.Handle();
}

// The key itself is not known while building: ShowRoomKeyPanel writes it into roomKeyText before
// the panel appears.
void BuildRoomKeyPanel(GameObject& root, H& h) {
  GameObject& panel = ui::Panel(root, "RoomKeyPanel", {0, -20}, {600, 440});
  PopIn(panel);
  ui::AddText(panel, "Title", "Your private room", {0, 160}, {540, 60}, 34, true,
              ui::TextRole::OnPanel);
  ui::AddText(panel, "Caption", "ROOM KEY", {0, 100}, {540, 40}, 22, true, ui::TextRole::Muted);
  h.roomKeyText =
      ui::AddText(panel, "RoomKeyText", "", {0, 45}, {540, 70}, 46, true, ui::TextRole::OnPanel)
          .Object()
          .Handle();
  ui::AddText(panel, "Hint", "Send this key to the player you want to play.", {0, -20}, {540, 50},
              22, false, ui::TextRole::Muted);
  Bind<H>(ui::AddButton(panel, "ShareKeyButton", "Share key", {0, -95}, {320, 92},
                        ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Share)),
          h, [](H& s) { s.OnShareKeyButtonClick(); });
  h.shareNoticeText =
      ui::AddText(panel, "ShareNotice", "", {0, -175}, {560, 44}, 20, false, ui::TextRole::Muted)
          .Object()
          .Handle();
  panel.SetActive(false);
  h.RoomKeyPanel = panel.Handle();
}

// The handler keeps the veil, not the inner panel, as LeaveGamePanel: switching the veil shows or
// hides the question and the press blocker together. PopIn sits on the inner panel, so the
// question scales in while the veil does not.
void BuildLeavePanel(GameObject& root, H& h) {
  GameObject& veil = MatchVeil(root, "LeaveGamePanel");
  GameObject& ask = ui::Panel(veil, "Panel", {0, 40}, {600, 400});
  PopIn(ask);
  ui::AddText(ask, "Title", "Leave the game?", {0, 120}, {540, 70}, 38, true,
              ui::TextRole::OnPanel);
  ui::AddText(ask, "Body", "You will leave this room and its match.", {0, 40}, {540, 60}, 26, false,
              ui::TextRole::Muted);
  Bind<H>(ui::AddButton(ask, "YesButton", "Yes", {-130, -100}, {220, 92}, ui::ButtonStyle::Danger),
          h, [](H& s) { s.OnYesButtonClick(); });
  Bind<H>(ui::AddButton(ask, "NoButton", "No", {130, -100}, {220, 92}, ui::ButtonStyle::Neutral), h,
          [](H& s) { s.OnNoButtonClick(); });
  veil.SetActive(false);
  h.LeaveGamePanel = veil.Handle();
}

// Returns the card by value for the handler to keep, since its later calls for picture, figures
// and enlarged view go through that object. As with the leave question, the stored panel handle is
// the veil around the card.
ui::ProfileCard BuildProfilePanel(GameObject& root, H& h) {
  GameObject& profile = MatchVeil(root, "ProfilePanel");
  GameObject& card = ui::Panel(profile, "Card", {0, 30}, {620, 560});
  PopIn(card);
  Bind<H>(ui::AddButton(card, "CloseButton", "", {250, 220}, {80, 80}, ui::ButtonStyle::Icon,
                        ui::IconPicture(ui::Icon::Close)),
          h, [](H& s) { s.OnCloseProfilePanelButtonClick(); });
  ui::ProfileCardOptions options;
  options.pictureAt = {0, 140};
  options.figuresTop = -16;
  ui::ProfileCard built = ui::BuildProfileCard(card, profile, options);
  // Stands in until SetProfileAvatarImage brings a player's own picture.
  built.SetPicture(ui::DefaultAvatar());
  Bind<H>(*built.AvatarButton(), h, [](H& s) { s.OnAvatarButtonClick(); });
  Bind<H>(*built.CloseAvatarPanelButton(), h, [](H& s) { s.OnCloseAvatarPanelButtonClick(); });
  profile.SetActive(false);
  h.ProfilePanel = profile.Handle();
  return built;
}

}  // namespace

// The services are handed over as a callable, not as a reference, so they are looked up when a
// statistic needs them and not while the screen is being constructed.
OnlineGamePlayScreenHandler::OnlineGamePlayScreenHandler()
    : statistics(*this, []() -> AppServices& { return Services(); }) {}

GameObject& OnlineGamePlayScreenHandler::Build(Engine&, GameObject& canvas) {
  // No ground of its own: the online table fills the screen below it.
  GameObject& root = ui::Node(canvas, "OnlineGamePlayScreen", {360, 640}, {720, 1280});
  // Switched off before the handler is added, because the panels and handles it works with do not
  // exist yet at this point.
  root.SetActive(false);
  auto& h = root.AddComponent<H>();
  root.AddComponent<GameScreen>();

  BuildWaitingBanner(root, h);
  Bind<H>(ui::AddButton(root, "LeaveGameButton", "", {306, 590}, {84, 84}, ui::ButtonStyle::Icon,
                        ui::IconPicture(ui::Icon::Power)),
          h, [](H& s) { s.OnLeaveGameButtonClick(); });
  BuildRoomKeyPanel(root, h);

  ResultPanelOptions resultOptions;
  resultOptions.textName = "CongratsMessage";
  resultOptions.names = {"Player 1", "Player 2", "Player 3", "Player 4"};
  resultOptions.pictures.fill(ui::DefaultAvatar());
  resultOptions.layoutRows = 2;
  // Below the message panel, which tells why a match ended.
  resultOptions.centreY = -60;
  // The view stays in the handler for Arrange, while its panel, rows, text and medal are also
  // copied to fields of their own; both refer to the same widgets, so they must be set together.
  h.resultView = ResultPanelView::Build(root, resultOptions);
  Bind<H>(*h.resultView.homeButton, h, [](H& s) { s.OnHomeButtonClick(); });
  h.ResultPanel = h.resultView.panel;
  h.players = h.resultView.players;
  h.CongratsMessage = h.resultView.text;
  h.winningMedal = h.resultView.medal;

  BuildLeavePanel(root, h);
  h.profileCard = BuildProfilePanel(root, h);

  h.connectionLostSprite = ui::IconPicture(ui::Icon::ConnectionLost);
  h.leftGameSprite = ui::IconPicture(ui::Icon::LeftGame);
  h.noRecordSprite = ui::IconPicture(ui::Icon::NoRecord);
  MessagePanelOptions options;
  options.hideAfter = kConnectionLostSeconds;
  options.cancelsPendingHide = false;
  // The banner ad stays hidden for the whole match.
  options.hidesBanner = false;
  h.messages.Build(root, options);
  return root;
}

// Null when the UI manager, its services or the match is absent, so every caller checks the
// answer. It is looked up anew on each call and not cached.
OnlineMatchPort* OnlineGamePlayScreenHandler::Match() const {
  UIManager* ui = Ui();
  return ui != nullptr && ui->services != nullptr ? ui->services->onlineMatch : nullptr;
}

// No network manager counts as not being in a room, which also lets the wait in LeaveSequence end.
bool OnlineGamePlayScreenHandler::InRoom() const {
  const NetworkManager* network = NetworkManager::Instance();
  return network != nullptr && network->InRoom();
}

void OnlineGamePlayScreenHandler::Awake() {
  if (OnlineMatchPort* match = Match())
    match->SetScreenSink(this);
}

// The match holds a plain pointer to this screen, so it has to be cleared before the object goes
// away.
void OnlineGamePlayScreenHandler::OnDestroy() {
  if (OnlineMatchPort* match = Match())
    match->SetScreenSink(nullptr);
}

void OnlineGamePlayScreenHandler::OnEnable() {
  // The online match manager on this object sends and receives through network view
  // kMatchViewId (2); nothing of the screen's own travels through it.
  Hide(GameScreens::LoadingScreen);
  SetActive(ProfilePanel, false);
  profileCard.HideEnlargedPicture();
  SetActive(RoomKeyPanel, false);
  SetActive(LeaveGamePanel, false);
  SetActive(ResultPanel, false);
  SetActive(winningMedal, false);
  SetActive(CongratsMessage, false);
  // Both flags must be cleared here: a leaving left over from the last match would block the way
  // out and hide a disconnect, and a leftover resultShown would make DisplayResult refuse the new
  // match's result.
  leaving = false;
  resultShown = false;
  Coins = 0;
  // The game counts as played when the screen opens, not when a result comes, so a match that is
  // left early is counted too. Signed-out players have no count sent.
  if (PreferenceManager::IsSignedIn())
    UpdateGamesPlayed();
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
  // Runs once at once so that the waiting banner is right from the start and does not show the
  // previous room's state.
  Update();
}

// Polls the room instead of listening for joins and leaves. With 1 player in a room for 2 the
// banner reads "PLAYERS: 1/2"; at 2 of 2, or without a room, it is hidden and its labels are left
// as they are.
void OnlineGamePlayScreenHandler::Update() {
  const NetworkManager* network = NetworkManager::Instance();
  const RoomState* room = network != nullptr ? network->CurrentRoom() : nullptr;
  const bool waiting = room != nullptr && static_cast<int>(room->players.size()) < room->maxPlayers;
  SetActive(waitingBanner, waiting);
  if (!waiting)
    return;
  SetLabel(roomNameText, room->name);
  SetLabel(playersText, "PLAYERS: " + std::to_string(room->players.size()) + "/" +
                            std::to_string(room->maxPlayers));
}

void OnlineGamePlayScreenHandler::OnLeaveGameButtonClick() {
  SetActive(LeaveGamePanel, true);
  ButtonSound();
}

void OnlineGamePlayScreenHandler::OnNoButtonClick() {
  SetActive(LeaveGamePanel, false);
  ButtonSound();
}

// Records the leave before the sequence starts, while the room and its player count can still be
// read. The record is written only with exactly two players in the room; with one player waiting
// alone, matchWinOrLose keeps its value. A repeated press during the leave only makes the sound.
void OnlineGamePlayScreenHandler::OnYesButtonClick() {
  if (!leaving) {
    const NetworkManager* network = NetworkManager::Instance();
    const RoomState* room = network != nullptr ? network->CurrentRoom() : nullptr;
    WalletPort* wallet = Services().wallet;
    if (room != nullptr && room->players.size() == 2 && wallet != nullptr) {
      wallet->CurrentMatch().matchWinOrLose = "Leave";
      wallet->CurrentMatch().coinsAfter = wallet->Coins();
    }
    StartLeaveSequence();
  }
  ButtonSound();
}

// Used from the result panel, where DisplayResult has already dealt with the match record, so
// nothing is written to it here.
void OnlineGamePlayScreenHandler::OnHomeButtonClick() {
  StartLeaveSequence();
  SetActive(winningMedal, false);
  SetActive(CongratsMessage, false);
  ButtonSound();
}

// The single entry to the leave, shared by Yes and Home. The flag is set before the routine
// starts, so a second press cannot start another one, and OnDisconnected stays quiet from here on.
void OnlineGamePlayScreenHandler::StartLeaveSequence() {
  if (leaving)
    return;
  leaving = true;
  StartRoutine(LeaveSequence());
}

// Runs across frames: asks to leave, waits until the room is gone or the time is up, sends the
// match record, resets the match and returns to the main menu. The menu is reached even when the
// room service never answers.
Routine OnlineGamePlayScreenHandler::LeaveSequence() {
  if (NetworkManager* network = NetworkManager::Instance())
    network->LeaveRoom();
  const double giveUpAt = GetEngine().UnscaledTime() + kLeaveConfirmSeconds;
  while (InRoom()) {
    if (GetEngine().UnscaledTime() >= giveUpAt) {
      std::fprintf(stderr,
                   "quarzel: the room service did not confirm the leave within %.0f s; "
                   "disconnecting\n",
                   kLeaveConfirmSeconds);
      // Dropping the connection replaces the missing confirmation. A disconnect report that
      // follows is ignored, because leaving is already true.
      if (NetworkManager* network = NetworkManager::Instance())
        network->Disconnect();
      break;
    }
    co_await NextFrame();
  }
  if (WalletPort* wallet = Services().wallet) {
    const std::string& result = wallet->CurrentMatch().matchWinOrLose;
    // Only a settled or abandoned match is sent; any other value means there is no outcome to
    // report.
    if (result == "Leave" || result == "Lose" || result == "Win")
      wallet->SendMatchData();
  }
  // The match is reset before the scene is loaded, so that points and board positions do not carry
  // over into the next one.
  if (OnlineMatchPort* match = Match()) {
    match->ResetGame();
    match->ResetBoardPositions();
  }
  GetEngine().LoadScene(kFirstSceneIndex);
  Show(GameScreens::MainScreen);
  if (GameManager* game = GameManager::Instance())
    game->DisplayRegularAd.Raise();
}

bool OnlineGamePlayScreenHandler::ResultPanelShowing() const {
  return IsActive(ResultPanel);
}

// Shows the result and settles the match: works out whether this player won, then records either
// the loss or the prize and the win. The winner is a seat name such as "PLAYER2", compared with
// the player's own seat name. A second call is logged and dropped, since settling twice would pay
// the prize and count the win twice.
void OnlineGamePlayScreenHandler::DisplayResult(const std::string& winner) {
  if (resultShown) {
    std::fprintf(stderr, "quarzel: a second result (%s) for a match already settled\n",
                 winner.c_str());
    return;
  }
  resultShown = true;
  // The match is over: home is the way out now, and a leave would overwrite the record.
  SetActive(LeaveGamePanel, false);
  SetActive(ResultPanel, true);
  OnlineMatchPort* match = Match();
  // Stays empty without a match; the rows are then laid out for 2 players in the default gold.
  std::function<int(int)> points;
  if (match != nullptr)
    points = [match](int seat) { return match->MatchPoints(seat); };
  ResultPanelView::ShowRows(players, match != nullptr ? match->NumberOfPlayers() : 2, points,
                            match != nullptr ? match->HighlightColor() : ui::kGold,
                            SeatOfNickname(winner));
  // Both start hidden and come back only in the prize branch below.
  SetActive(winningMedal, false);
  SetActive(CongratsMessage, false);
  const std::string own = match != nullptr ? match->OwnNickName() : std::string();
  WalletPort* wallet = Services().wallet;
  // The check for an empty own name keeps an empty winner from matching it. A player who is not
  // signed in never counts as the winner here and takes the "Lose" branch.
  const bool won = !own.empty() && winner == own && PreferenceManager::IsSignedIn();
  // Uses the same condition as the prize branch, so the layout makes room for the medal and the
  // message exactly when they are shown.
  resultView.Arrange(won && InRoom());
  if (!won) {
    if (wallet != nullptr) {
      wallet->CurrentMatch().matchWinOrLose = "Lose";
      wallet->CurrentMatch().coinsAfter = wallet->Coins();
      // addCoins is given the whole balance, here unchanged, just as the winning branch passes the
      // old balance plus the prize.
      wallet->addCoins(wallet->Coins());
    }
    return;
  }
  // The prize depends on the room's entry fee, so without a room no coins are paid or recorded;
  // the win itself is still counted below.
  if (InRoom()) {
    ResultPanelView::ShowMedal(winningMedal);
    SetActive(CongratsMessage, true);
    const RoomState* room = NetworkManager::Instance()->CurrentRoom();
    // A room without the fee property is treated as having a fee of 0.
    const std::int64_t fee = IntProperty(room->customProperties, kEntryFeeProperty).value_or(0);
    const int prize = online::WinnerPrize(fee);
    SetLabel(CongratsMessage, "Congradulations You won " + std::to_string(prize) + " coins");
    if (wallet != nullptr) {
      // The sum is made in 64 bits and only then narrowed: 2147483600 coins plus a prize of 100 is
      // 2147483700, more than a 32-bit int can hold. The balance is worked out once, before
      // addCoins changes the wallet, so the record and the wallet agree.
      const int balance =
          online::SaturatedCoins(static_cast<std::int64_t>(wallet->Coins()) + prize);
      wallet->CurrentMatch().coinsAfter = balance;
      wallet->addCoins(balance);
      wallet->CurrentMatch().matchWinOrLose = "Win";
    }
    UpdateToalEarnedCoins(prize);
  }
  UpdateWins();
}

void OnlineGamePlayScreenHandler::UpdateGamesPlayed() {
  statistics.UpdateGamesPlayed();
}

// The win is counted on the device first, so the stored count is already right when it is sent or
// sent again.
void OnlineGamePlayScreenHandler::UpdateWins() {
  statistics.CountWin();
  statistics.SendWins();
}

// Sends the new lifetime total, not the difference. With 500 cached and a prize of 100, each
// attempt sends 600, and the cache moves to 600 only once a send has succeeded. Adding the prize
// earlier would make a repeat send 700. When all attempts fail, the cached total stays unchanged
// and the player is told.
void OnlineGamePlayScreenHandler::UpdateToalEarnedCoins(int prize) {
  Coins = prize;
  // Each send, first or repeated, adds the prize to the total cached at that moment.
  statistics.Send(
      "earned coins",
      [prize](CloudStatsPort& cloud, CloudStatsPort::Completion done) {
        const WalletPort* wallet = Services().wallet;
        const int earned = wallet != nullptr ? wallet->TotalEarnedCoins() : 0;
        cloud.UpdateTotalEarnedCoins(
            online::SaturatedCoins(static_cast<std::int64_t>(earned) + prize), std::move(done));
      },
      [prize] {
        if (WalletPort* wallet = Services().wallet)
          wallet->AddTotalEarnedCoins(prize);
      },
      [this] { DisplayConnectionLostMessage(kEarnedCoinsNotSaved); });
}

// Settles a match lost to a dropped connection as a defeat for this player, then shows why it
// ended.
void OnlineGamePlayScreenHandler::OnDisconnected() {
  // Only a match being played can be lost; a leave under way ends in the menu anyway.
  if (!Object().ActiveInHierarchy() || leaving)
    return;
  // A result on display means the match is already settled, so neither a new result nor the
  // message is wanted.
  if (ResultPanelShowing())
    return;
  OnlineMatchPort* match = Match();
  const std::string own = match != nullptr ? match->OwnNickName() : std::string();
  // The other seat is named the winner: PLAYER1 losing the connection gives
  // DisplayResult("PLAYER2"), which differs from the own name and so takes the "Lose" branch. For
  // any other seat name, or none, only the message is shown.
  if (own == "PLAYER1")
    DisplayResult("PLAYER2");
  else if (own == "PLAYER2")
    DisplayResult("PLAYER1");
  DisplayConnectionLostMessage(NetworkManager::kNoConnection);
}

// Clears the share notice as well, so the outcome of an earlier share does not appear beside a new
// key.
void OnlineGamePlayScreenHandler::ShowRoomKeyPanel(const std::string& key) {
  SetLabel(roomKeyText, key);
  SetLabel(shareNoticeText, "");
  SetActive(RoomKeyPanel, true);
}

void OnlineGamePlayScreenHandler::HideRoomKeyPanel() {
  SetActive(RoomKeyPanel, false);
}

// Shares the key stored in the preferences, not the text on the panel, and shows what the share
// sheet answers as the notice. Without a share sheet the press only makes the sound.
void OnlineGamePlayScreenHandler::OnShareKeyButtonClick() {
  if (ShareSheet* share = Services().share)
    SetLabel(shareNoticeText, share->Share(kRoomKeySubject, PreferenceManager::RoomKey()));
  ButtonSound();
}

void OnlineGamePlayScreenHandler::SetResultEntry(int seatIndex, const std::string& name,
                                                 PicturePtr picture) {
  ResultPanelView::SetEntry(players, seatIndex, name, std::move(picture));
}

void OnlineGamePlayScreenHandler::SetProfileAvatarImage(PicturePtr picture) {
  profileCard.SetPicture(picture);
}

// Closes the enlarged picture first, so a profile does not open with the last one's picture still
// spread over it. The picture is not among the figures: the card shows whatever
// SetProfileAvatarImage set last.
void OnlineGamePlayScreenHandler::DisplayUserProfile(const OnlineProfile& user) {
  profileCard.HideEnlargedPicture();
  profileCard.SetFigures({user.userName, user.email, user.totalGamesPlayed, user.wins});
  SetActive(ProfilePanel, true);
}

void OnlineGamePlayScreenHandler::OnCloseProfilePanelButtonClick() {
  SetActive(ProfilePanel, false);
  ButtonSound();
}

void OnlineGamePlayScreenHandler::OnAvatarButtonClick() {
  profileCard.OpenEnlargedPicture();
}

void OnlineGamePlayScreenHandler::OnCloseAvatarPanelButtonClick() {
  profileCard.CloseEnlargedPicture();
}

// This message and the two below share one panel and differ in icon and in how long they stay.
void OnlineGamePlayScreenHandler::DisplayConnectionLostMessage(const std::string& text) {
  messages.Show(*this, connectionLostSprite, text, kConnectionLostSeconds);
}

void OnlineGamePlayScreenHandler::DisplayOpponentLeftTheGameMessage(const std::string& text) {
  messages.Show(*this, leftGameSprite, text, kOpponentLeftSeconds);
}

void OnlineGamePlayScreenHandler::DisplayNoRecordFoundMessage(const std::string& text) {
  messages.Show(*this, noRecordSprite, text, kNoRecordSeconds);
}

void OnlineGamePlayScreenHandler::HideMessage() {
  messages.Hide();
}

}  // namespace quarzel
