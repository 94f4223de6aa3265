/*
 * Runs the seat claim as a round trip through the room. A started player object leads, after a
 * delay, to a claim in the seat table and an announcement to the whole room; the announcement
 * comes back through OnRoomCall, and only once the table accepts it is the seat shown. A refused
 * announcement of this device's own leads back to a new claim. Attach must supply the room and
 * host first, as several steps use them unchecked.
 */
#include "online/seats/game_setup.h"

#include "engine/presentation/dynamic_image.h"
#include "engine/presentation/player_icon.h"
#include "platform/engine/button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel::online {

namespace {

constexpr const char* kSetUpPlayerIcon = "SetUpPlayerIcon";
constexpr const char* kShareRoomKey = "RPC_ShareRoomKey";
// More claims than seats means the room is full of other holders.
constexpr int kMaxClaims = 8;

}  // namespace

// Room and host are kept as plain pointers, not owned, so they must outlive their use here.
void GameSetup::Attach(TableRefs tableRefs, MatchRoom* roomIn, SeatsHost* hostIn) {
  refs = std::move(tableRefs);
  room = roomIn;
  host = hostIn;
}

// Resetting the count gives the next scene its full number of claims; the table references, room
// and host stay attached.
void GameSetup::Clear() {
  seats.Clear();
  claims = 0;
}

void GameSetup::PlayerObjectStarted(int viewId) {
  // Stored because the delayed claim, and each later retry, announces the same view id.
  ownViewId = viewId;
  Invoke("SetupPlayer", kClaimDelaySeconds, [this] { SetupPlayer(); });
}

void GameSetup::SetupPlayer() {
  if (room == nullptr || host == nullptr)
    return;
  // Counted before the announcement: a refusal is retried while the count is below eight, so a
  // refused eighth claim is the last.
  ++claims;
  std::string name = room->OwnNickName();
  // With no seat to claim, the current nickname is kept and announced as it is.
  if (const auto seat = seats.ClaimFor(room->OwnActorNumber(), room->Players()))
    name = std::string(ToName(*seat));
  // Must be set before the announcement, since ShowSeat compares this nickname with the seat's to
  // find the local icon.
  room->SetOwnNickName(name);
  if (name == "PLAYER1" && host->RoomType() == "Private")
    host->ShowRoomKeyPanel(host->RoomKey());
  SetPlayerIcon(name, ownViewId);
  if (setPosition)
    setPosition(name);
}

// Needs room and host set; SetupPlayer has checked both before it calls this.
void GameSetup::SetPlayerIcon(const std::string& nickName, int viewID) {
  const auto seat = FromName<Nickname>(nickName);
  const std::string user = host->Username();
  if (!user.empty()) {
    const std::string id = host->UserId();
    // The argument order is what OnRoomCall unpacks: seat name, shown name, view id, account id.
    // An absent id travels as an empty value, so the count stays four.
    room->SendCall(
        kSeatViewId, kSetUpPlayerIcon,
        {RoomValue(nickName), RoomValue(user), RoomValue(static_cast<std::int32_t>(viewID)),
         id.empty() ? RoomValue() : RoomValue(id)},
        RpcTarget::All, true);
  } else if (seat) {
    // Without a username the shown name comes from the seat, so seat index 1 becomes "Player 2"; a
    // nickname that names no seat is then not announced at all.
    room->SendCall(
        kSeatViewId, kSetUpPlayerIcon,
        {RoomValue(nickName), RoomValue("Player " + std::to_string(SeatIndex(*seat) + 1)),
         RoomValue(static_cast<std::int32_t>(viewID)), RoomValue()},
        RpcTarget::All, true);
  }
  if (room->IsMasterClient())
    room->SendCall(kSeatViewId, kShareRoomKey, {RoomValue(host->RoomKey())}, RpcTarget::Others,
                   true);
}

void GameSetup::OnRoomCall(const RoomCall& call) {
  const RoomArgs& a = call.args;
  if (call.method == kSetUpPlayerIcon) {
    const auto nick = StringArg(a, 0);
    const auto name = StringArg(a, 1);
    const auto view = IntArg(a, 2);
    const auto id = StringOrNullArg(a, 3);
    // Count and types are checked together before anything is used, so a malformed call changes no
    // seat.
    if (a.size() != 4 || !nick || !name || !view || !id) {
      rejections.Reject(call.senderActor, call.method, "wrong argument types or count");
      return;
    }
    SetUpPlayerIcon(*nick, *name, *view, *id, call.senderActor);
  } else if (call.method == kShareRoomKey) {
    const auto key = StringOrNullArg(a, 0);
    if (a.size() != 1 || !key) {
      rejections.Reject(call.senderActor, call.method, "wrong argument types or count");
      return;
    }
    // Compared with the sender the service stamped on the call, not with anything in the
    // arguments, so another member's key is refused.
    if (room == nullptr || call.senderActor != room->MasterActorNumber()) {
      rejections.Reject(call.senderActor, call.method, "only the master client sends it");
      return;
    }
    RPC_ShareRoomKey(*key);
  } else {
    rejections.Reject(call.senderActor, call.method, "unknown method", false);
  }
}

void GameSetup::SetUpPlayerIcon(const std::string& nickName, const std::string& playerName,
                                int viewID, const std::string& dataBaseID, int sender) {
  if (room == nullptr || host == nullptr)
    return;
  const auto seat = FromName<Nickname>(nickName);
  // A nickname that names no seat only updates the opponent name; the seat table and the icons
  // stay untouched.
  if (!seat) {
    host->SetPlayWithBotorPlayer(playerName);
    return;
  }
  // The room's calls to all come back to their sender too, which is how this device learns that
  // its own claim was refused.
  const bool own = sender == room->OwnActorNumber();
  if (!seats.Announce(*seat, SeatTable::Holder{sender, playerName, viewID, dataBaseID},
                      room->Players())) {
    rejections.Reject(sender, kSetUpPlayerIcon, "a seat another player already holds");
    // This device's claim lost to an earlier announcement: claim the next free seat.
    if (own && claims < kMaxClaims)
      SetupPlayer();
    return;
  }
  // A refused announcement changes nothing, not even the match record's opponent name.
  host->SetPlayWithBotorPlayer(playerName);
  // Reached only after the table accepted the holder, with room and host checked above; ShowSeat
  // relies on both.
  ShowSeat(*seat, playerName, dataBaseID);
}

void GameSetup::ShowSeat(Nickname seat, const std::string& playerName,
                         const std::string& dataBaseID) {
  const int index = SeatIndex(seat);
  const SeatView& view = refs.seats[static_cast<std::size_t>(index)];
  auto icon = view.icon.lock();
  if (icon) {
    icon->Object().SetActive(true);
    icon->nickName = std::string(ToName(seat));
    // Only the local player's icon gets the emoji button.
    if (room->OwnNickName() == icon->nickName)
      icon->SetupEmojiButton();
    SetupProfileButton(*icon);
    if (auto text = icon->playerNameText.lock())
      text->text = playerName;
  }
  if (auto panel = view.panel.lock())
    panel->SetActive(true);
  if (auto label = view.nameLabel.lock())
    label->text = playerName + " :";
  // The name is entered at once without a picture; the entry is written again if a picture
  // arrives.
  host->SetResultEntry(index, playerName, nullptr);
  if (dataBaseID.empty())
    return;
  std::weak_ptr<PlayerIcon> weakIcon = view.icon.Handle();
  // The picture may arrive after this component or the icon is gone, so the callback holds both
  // weakly and uses the plain host pointer only while this component is alive.
  std::weak_ptr<Behaviour> alive = weak_from_this();
  SeatsHost* seatsHost = host;
  host->GetAvatarPicture(
      dataBaseID, [alive, seatsHost, weakIcon, index, playerName](const PicturePtr& picture) {
        if (!picture || alive.expired())
          return;  // the default picture stays
        if (auto i = weakIcon.lock()) {
          if (auto avatar = i->avatarImage.lock())
            avatar->SetImage(picture);
        }
        seatsHost->SetResultEntry(index, playerName, picture);
      });
}

void GameSetup::SetupProfileButton(PlayerIcon& icon) {
  auto avatar = icon.avatarImage.lock();
  // ShowSeat comes here on every accepted announcement; an existing button means the icon is
  // already wired, and a second handler would open the profile twice.
  if (!avatar || avatar->Object().GetComponent<Button>() != nullptr)
    return;
  GameObject& target = avatar->Object();
  Image* image = target.GetComponent<Image>();
  if (image == nullptr) {
    image = &target.AddComponent<Image>();
    image->color = Color{255, 255, 255, 1};
  }
  image->raycastTarget = true;
  Button& button = target.AddComponent<Button>();
  // The icons live as long as the table; the seat they show changes from match to match.
  std::weak_ptr<PlayerIcon> weakIcon =
      std::static_pointer_cast<PlayerIcon>(icon.shared_from_this());
  Listen(button.onClick, [this, weakIcon] {
    // The nickname is read at the press, not captured, so the button follows the seat the icon
    // shows at that time.
    if (auto i = weakIcon.lock())
      OnDisplayProfileButtonClick(i->nickName);
  });
}

void GameSetup::OnDisplayProfileButtonClick(const std::string& nickName) {
  const auto seat = FromName<Nickname>(nickName);
  if (!seat || room == nullptr || host == nullptr)
    return;
  const SeatView& view = refs.seats[static_cast<std::size_t>(SeatIndex(*seat))];
  auto icon = view.icon.lock();
  if (nickName == room->OwnNickName()) {
    if (icon)
      icon->ClickOnButton();
    return;
  }
  // A free seat and a holder without an account id end the same way, since there is no id to look
  // a profile up with.
  const auto holder = seats.HolderOf(*seat);
  if (!holder || holder->dataBaseID.empty()) {
    host->DisplayNoRecordFoundMessage(kNoStatsFound);
    return;
  }
  // Reuses the picture the icon shows now instead of fetching it again; it stays null when the
  // icon or its avatar is gone.
  PicturePtr picture;
  if (icon) {
    if (auto avatar = icon->avatarImage.lock())
      picture = avatar->GetImage();
  }
  host->ShowPlayerProfile(holder->dataBaseID, picture);
}

void GameSetup::RPC_ShareRoomKey(const std::string& tableKey) {
  if (host != nullptr)
    host->SetRoomKey(tableKey);
}

}  // namespace quarzel::online
