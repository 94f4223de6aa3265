/*
 * Builds the online table over the network room and stands between the match and the shell. Build
 * makes the room and table and subscribes to the network's events: joining a room frees the seats,
 * and this device's first player object there claims one. The match's questions go on to the
 * stored preferences, wallet, back end and device, while its screen calls go to the registered
 * sink and are dropped when there is none. The screen's own calls read the table, or get a neutral
 * answer until it is built, so Build comes before any match can run.
 */
#include "app/online_match_link.h"

#include "app/app_services.h"
#include "app/audio_manager.h"
#include "app/cloud_link.h"
#include "app/game_play_background_handler.h"
#include "app/online_table_view.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/ui_manager.h"
#include "backend/cloud/backend_manager.h"
#include "engine/board/domino_positions_manager.h"
#include "engine/game_manager.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "online/match/network_match_room.h"
#include "online/network/network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/services/device_services.h"

namespace quarzel {

namespace {

constexpr const char* kOnlineScreenPath = "Canvas/OnlineGamePlayScreen";

// The world part of a table (its camera with hands and stock, and the board) and its
// screen-space controls.
void ShowWorld(const TableRefs& refs, bool shown) {
  // Both references are weak, so a part that has already been destroyed is skipped.
  for (const auto& weak : {refs.cameraObject, refs.dominoGlobalParent}) {
    if (auto o = weak.lock())
      o->SetActive(shown);
  }
}

}  // namespace

OnlineMatchLink::OnlineMatchLink(AppServices& servicesIn) : services(servicesIn) {}

// Both callbacks capture this object, so the subscriptions end before any member they use is
// destroyed.
OnlineMatchLink::~OnlineMatchLink() {
  objectCreated.Reset();
  roomJoined.Reset();
}

void OnlineMatchLink::Build(Engine& engine, OfflineDominoesGamePlayManager* offlineTable) {
  NetworkManager* network = NetworkManager::Instance();
  // A set manager means the table exists, so a second call neither builds another table nor
  // subscribes twice.
  if (table.manager != nullptr || network == nullptr)
    return;  // without a room connection there is no online match to play
  offline = offlineTable;
  room = std::make_unique<online::NetworkMatchRoom>(*network);
  table = online::BuildOnlineTable(engine, *room, *this, *this);
  // Calls are routed through the table member when they arrive, so the callback is set only after
  // the table has been assigned.
  room->deliver = [this](const RoomCall& call) { table.Deliver(call); };
  roomJoined = network->roomJoined.Subscribe([this] {
    // A room starts with every seat free; its kept announcements follow the join.
    playerStarted = false;
    table.gameSetup->Clear();
  });
  // Claims a seat once per joined room. With local actor 2, an object owned by actor 1 is ignored,
  // the first one owned by actor 2 claims with its view id, and a later one owned by 2 is ignored
  // until roomJoined clears the flag.
  objectCreated = network->objectCreated.Subscribe([this](const NetworkedObject& object) {
    const NetworkManager* n = NetworkManager::Instance();
    // Other players' objects (and those the room replays) carry their own claims.
    if (n == nullptr || playerStarted || object.ownerActor != n->LocalActorNumber())
      return;
    playerStarted = true;
    table.gameSetup->PlayerObjectStarted(object.viewId);
  });
  if (auto felt = table.manager->Presenter()->Refs().background.lock())
    felt->AddComponent<GamePlayBackgroundHandler>();
  // The new table starts put away, which also switches the offline world on. If the match screen
  // is already active, the table is shown again below.
  ShowTable(false);
  if (GameObject* screen = engine.Find(kOnlineScreenPath)) {
    screen->AddComponent<OnlineTableView>([this](bool shown) { ShowTable(shown); });
    if (screen->ActiveInHierarchy())
      ShowTable(true);
  }
}

// Switches the two worlds in opposite directions: showing the online one hides the offline one,
// and putting it away brings the offline one back. It does nothing until the table is built.
void OnlineMatchLink::ShowTable(bool shown) {
  if (table.manager == nullptr)
    return;
  const TableRefs& refs = table.manager->Presenter()->Refs();
  if (offline != nullptr && offline->Presenter() != nullptr)
    ShowWorld(offline->Presenter()->Refs(), !shown);
  ShowWorld(refs, shown);
  // The seat icons show from the claims on; the tiles from the match start.
  if (auto hud = refs.hud.lock())
    hud->SetActive(shown);
  // Hiding always puts the tiles away, but showing brings them back only once the match state has
  // a player count. Before that the screen has just the world and the seat icons.
  if (!shown)
    table.manager->SetTableShown(false);
  else if (table.manager->Match().State().numberOfPlayers > 0)
    table.manager->SetTableShown(true);
}

// ---- OnlineMatchHost ------------------------------------------------------------------------

std::string OnlineMatchLink::Mode() {
  return PreferenceManager::Mode();
}

int OnlineMatchLink::DominoSelected() {
  return PreferenceManager::DominoSelected();
}

std::string OnlineMatchLink::Vibration() {
  return PreferenceManager::Vibration();
}

int OnlineMatchLink::StoredWinningPoints() {
  return PreferenceManager::WinningPoints();
}

std::string OnlineMatchLink::NumberOfPlayers() {
  const GameManager* game = GameManager::Instance();
  // Set by the create calls; the lobby makes rooms of two.
  return game != nullptr && game->NumberOfPlayers ? *game->NumberOfPlayers : "TwoPlayersGame";
}

float OnlineMatchLink::PlayMasterTimer() {
  return CloudPlayMasterTimer(kDefaultPlayMasterTimer);
}

int OnlineMatchLink::Coins() {
  return services.wallet != nullptr ? services.wallet->Coins() : 0;
}

// The value is the whole new balance, not a gain: a player with 500 coins who wins 100 needs 600
// passed here.
void OnlineMatchLink::AddCoins(int total) {
  if (services.wallet != nullptr)
    services.wallet->addCoins(total);
}

// CurrentMatch returns a reference, so the fee is written straight into the wallet's own record.
void OnlineMatchLink::SetMatchEntryFee(int fee) {
  if (services.wallet != nullptr)
    services.wallet->CurrentMatch().entryFee = fee;
}

void OnlineMatchLink::SetPlayWithBotorPlayer(const std::string& name) {
  if (services.wallet != nullptr)
    services.wallet->CurrentMatch().playWithBotorPlayer = name;
}

void OnlineMatchLink::PlayPointsSound() {
  if (auto* audio = AudioManager::Instance())
    audio->PlayPointsSound();
}

void OnlineMatchLink::Vibrate() {
  if (services.device != nullptr)
    services.device->Vibrate();
}

void OnlineMatchLink::DisplayResult(const std::string& winner) {
  if (sink != nullptr)
    sink->DisplayResult(winner);
}

void OnlineMatchLink::DisplayOpponentLeftTheGameMessage(const std::string& text) {
  if (sink != nullptr)
    sink->DisplayOpponentLeftTheGameMessage(text);
}

void OnlineMatchLink::HideRoomKeyPanel() {
  if (sink != nullptr)
    sink->HideRoomKeyPanel();
}

// With no screen registered, no result panel can be showing, so the answer is false.
bool OnlineMatchLink::ResultPanelShowing() {
  return sink != nullptr && sink->ResultPanelShowing();
}

// ---- SeatsHost ------------------------------------------------------------------------------

std::string OnlineMatchLink::Username() {
  return PreferenceManager::Username();
}

// The stored user name decides whether there is an id at all: without one the result is empty,
// even if the back end still holds a current user.
std::string OnlineMatchLink::UserId() {
  if (PreferenceManager::Username().empty())
    return "";
  const BackendManager* backend = BackendManager::Instance();
  return backend != nullptr && backend->auth != nullptr ? backend->auth->CurrentUserId() : "";
}

std::string OnlineMatchLink::RoomKey() {
  return PreferenceManager::RoomKey();
}

void OnlineMatchLink::SetRoomKey(const std::string& key) {
  PreferenceManager::RoomKey(key);
}

std::string OnlineMatchLink::RoomType() {
  const NetworkManager* network = NetworkManager::Instance();
  return network != nullptr ? network->roomType : "None";
}

void OnlineMatchLink::ShowRoomKeyPanel(const std::string& key) {
  if (sink != nullptr)
    sink->ShowRoomKeyPanel(key);
}

void OnlineMatchLink::SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) {
  if (sink != nullptr)
    sink->SetResultEntry(seatIndex, name, std::move(picture));
}

// Failure reaches the caller as a null picture, whatever the cause. Without a back end the
// completion runs before this call returns, so callers must be ready for it at once.
void OnlineMatchLink::GetAvatarPicture(const std::string& userId,
                                       std::function<void(PicturePtr)> completion) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    completion(nullptr);
    return;
  }
  backend->GetAvatarPicture(userId,
                            [completion = std::move(completion)](PicturePtr p, AvatarResult r) {
                              completion(r == AvatarResult::Successfull ? std::move(p) : nullptr);
                            });
}

void OnlineMatchLink::DisplayNoRecordFoundMessage(const std::string& text) {
  if (sink != nullptr)
    sink->DisplayNoRecordFoundMessage(text);
}

// Needs both a sink and a back end, checked before the loading screen goes up, so it is never
// raised without a read to take it down. The picture is handed over first and the profile text
// follows when the read completes.
void OnlineMatchLink::ShowPlayerProfile(const std::string& userId, PicturePtr picture) {
  BackendManager* backend = BackendManager::Instance();
  if (sink == nullptr || backend == nullptr)
    return;
  sink->SetProfileAvatarImage(std::move(picture));
  if (auto* ui = UIManager::Instance())
    ui->ActivateScreen(GameScreens::LoadingScreen);
  // Another seat's address is its player's own; the server does not send it, and should
  // one still come (an older server), it is not shown either.
  const bool own =
      backend->auth != nullptr && !userId.empty() && backend->auth->CurrentUserId() == userId;
  // The loading screen is taken down before the result is checked, so a failed read clears it too.
  // The sink is tested again because it may have been unregistered while the read was under way.
  backend->GetUser(userId, [this, own](const User& user, ReadUserResult result) {
    if (auto* ui = UIManager::Instance())
      ui->DeactivateScreen(GameScreens::LoadingScreen);
    if (result != ReadUserResult::Successfull || sink == nullptr)
      return;  // a failed read shows nothing more
    sink->DisplayUserProfile(
        OnlineProfile{user.username, own ? user.email : "", user.totalGamesPlayed, user.wins});
  });
}

// ---- OnlineMatchPort ------------------------------------------------------------------------

void OnlineMatchLink::ResetGame() {
  if (table.manager == nullptr)
    return;
  table.manager->ResetGame();
  // The next room starts with free seats and this device without a seat name.
  table.gameSetup->Clear();
  if (auto* network = NetworkManager::Instance())
    network->SetNickName("");
}

void OnlineMatchLink::ResetBoardPositions() {
  if (table.positions != nullptr)
    table.positions->ResetGame();
}

// Answers 2 until the match state has a player count.
int OnlineMatchLink::NumberOfPlayers() const {
  if (table.manager == nullptr)
    return 2;
  const int seats = table.manager->Match().State().numberOfPlayers;
  return seats > 0 ? seats : 2;
}

// Seats count from 1 and the points array from 0, so seat 3 reads points[2]. Seats such as 0 or 5
// give 0 instead of reading outside the array.
int OnlineMatchLink::MatchPoints(int seat) const {
  if (table.manager == nullptr || seat < 1 || seat > 4)
    return 0;
  return table.manager->Match().State().points[static_cast<std::size_t>(seat - 1)];
}

// Uses the board's own highlight colour so screen and table agree, with a fixed one until the
// table is built.
Color OnlineMatchLink::HighlightColor() const {
  if (table.positions != nullptr)
    return table.positions->orangeColor;
  return Color{255, 153, 0, 255};
}

// Empty while this device holds no seat, otherwise the seat's name, not the player's user name.
std::string OnlineMatchLink::OwnNickName() const {
  if (table.manager == nullptr)
    return "";
  const auto seat = table.manager->OwnSeat();
  return seat ? std::string(online::ToName(*seat)) : std::string();
}

}  // namespace quarzel
