/*
 * Speaks the room service's JSON protocol over one WebSocket. Requests go out as objects named by
 * their "op" field, and incoming text is sorted by the same field and passed to the owner's
 * handlers. Connect sets attempting, the service's "connected" message trades it for connected,
 * and from then on room requests are let through; messages about members and the room's state also
 * need inRoom. Incoming fields are read leniently, so a missing or mistyped one becomes a fallback
 * value. Entry-fee answers are paired with their questions by order alone. The end of an
 * established connection is reported through a posted task.
 */
#include "online/network/websocket_room_transport.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace quarzel {
namespace {

// Milliseconds on the steady clock, which a change of the device's wall-clock time cannot move.
// The value has meaning only as a difference between two readings.
std::int64_t ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The type is checked before get, which throws on a mismatch. A missing key and a non-string value
// both read as empty, so callers cannot tell these from a real empty string.
std::string StringField(const nlohmann::json& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int IntField(const nlohmann::json& m, const char* key, int fallback = 0) {
  const auto it = m.find(key);
  if (it == m.end() || !it->is_number_integer())
    return fallback;
  // Read as 64 bits first so the range can be checked before narrowing: 3000000000 gives the
  // fallback, not a wrapped negative number.
  const auto v = it->get<std::int64_t>();
  return v < INT32_MIN || v > INT32_MAX ? fallback : static_cast<int>(v);
}

bool BoolField(const nlohmann::json& m, const char* key, bool fallback) {
  const auto it = m.find(key);
  return it != m.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// The type held by the variant decides the JSON type. A value holding none of the three is sent as
// null, which FromJson turns back into an empty value.
nlohmann::json ToJson(const RoomValue& value) {
  if (const auto* b = std::get_if<bool>(&value))
    return *b;
  if (const auto* i = std::get_if<std::int32_t>(&value))
    return *i;
  if (const auto* s = std::get_if<std::string>(&value))
    return *s;
  return nullptr;
}

// Values of another type than the service sends (it refuses them) read as null.
RoomValue FromJson(const nlohmann::json& j) {
  if (j.is_boolean())
    return j.get<bool>();
  // A whole number beyond 32 bits fails the inner check, is no string either, and so ends as null:
  // 7 stays 7, while 3000000000 and 2.5 both read as null.
  if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v >= INT32_MIN && v <= INT32_MAX)
      return static_cast<std::int32_t>(v);
  }
  if (j.is_string())
    return j.get<std::string>();
  return std::monostate{};
}

nlohmann::json ToJson(const std::vector<RoomValue>& values) {
  // Starting from an explicit array makes an empty list go out as [] where a default-constructed
  // value would be null.
  nlohmann::json out = nlohmann::json::array();
  for (const RoomValue& v : values)
    out.push_back(ToJson(v));
  return out;
}

// Unreadable elements are kept as null instead of skipped, so the later arguments of a call keep
// their positions.
std::vector<RoomValue> ValuesField(const nlohmann::json& m, const char* key) {
  std::vector<RoomValue> out;
  const auto it = m.find(key);
  if (it != m.end() && it->is_array()) {
    for (const auto& v : *it)
      out.push_back(FromJson(v));
  }
  return out;
}

nlohmann::json ToJson(const RoomProperties& properties) {
  // As with lists, an empty set of properties goes out as {} and not as null.
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : properties)
    out[key] = ToJson(value);
  return out;
}

RoomProperties PropertiesField(const nlohmann::json& m, const char* key) {
  RoomProperties out;
  const auto it = m.find(key);
  if (it != m.end() && it->is_object()) {
    for (const auto& [k, v] : it->items())
      out[k] = FromJson(v);
  }
  return out;
}

// Anything but an object gives a default player, so one bad entry does not stop the rest of a
// player list from being read.
RoomPlayer PlayerFrom(const nlohmann::json& p) {
  RoomPlayer player;
  if (p.is_object()) {
    player.actorNumber = IntField(p, "actorNumber");
    player.nickName = StringField(p, "nickname");
  }
  return player;
}

// An entry that does not say it is open reads as closed, the opposite of the fallback
// RoomStateFrom uses for the room this device has entered.
RoomInfo RoomEntryFrom(const nlohmann::json& e) {
  RoomInfo info;
  info.name = StringField(e, "name");
  info.removedFromList = BoolField(e, "removed", false);
  info.playerCount = IntField(e, "playerCount");
  info.maxPlayers = IntField(e, "maxPlayers");
  info.isOpen = BoolField(e, "isOpen", false);
  info.customProperties = PropertiesField(e, "properties");
  return info;
}

// The local actor number sits beside the "room" object, not inside it, so it is filled in even
// when that object is missing and the rest keeps its defaults.
RoomState RoomStateFrom(const nlohmann::json& m) {
  RoomState state;
  state.localActor = IntField(m, "actorNumber");
  const auto it = m.find("room");
  if (it == m.end() || !it->is_object())
    return state;
  const nlohmann::json& r = *it;
  state.name = StringField(r, "name");
  state.maxPlayers = IntField(r, "maxPlayers");
  state.isOpen = BoolField(r, "isOpen", true);
  state.isVisible = BoolField(r, "isVisible", true);
  state.customProperties = PropertiesField(r, "properties");
  state.masterActor = IntField(r, "masterActorNumber");
  const auto scene = r.find("scene");
  // The scene is set only when the service names one; otherwise the field keeps its default, so
  // "no scene yet" is not turned into scene 0.
  if (scene != r.end() && scene->is_number_integer())
    state.scene = IntField(r, "scene");
  const auto players = r.find("players");
  if (players != r.end() && players->is_array()) {
    for (const auto& p : *players)
      state.players.push_back(PlayerFrom(p));
  }
  return state;
}

WebSocketOptions RoomSocketOptions() {
  WebSocketOptions options;
  options.connectTimeout = WebSocketRoomTransport::kConnectTimeout;
  options.idleTimeout = WebSocketRoomTransport::kIdleTimeout;
  options.maxMessageBytes = WebSocketRoomTransport::kMaxMessageBytes;
  return options;
}

}  // namespace

// The socket is built on *net, so net has to be initialised before it. The alive token is what
// tasks posted by Drop check before they touch this object.
WebSocketRoomTransport::WebSocketRoomTransport(ServiceUrl serverUrl,
                                               const NetContextOptions& netOptions,
                                               const PostToOwner& post)
    : post(post),
      net(std::make_unique<NetContext>(netOptions)),
      socket(*net, std::move(serverUrl), "/rooms", post, RoomSocketOptions()),
      alive(std::make_shared<bool>(true)) {}

WebSocketRoomTransport::~WebSocketRoomTransport() {
  // Dropping the only owning pointer makes the weak pointers in already posted tasks expire, so
  // those tasks do nothing once the object is gone.
  alive.reset();
  socket.Close();
}

void WebSocketRoomTransport::SetHandlers(Handlers newHandlers) {
  handlers = std::move(newHandlers);
}

// Replaces whatever was there. The flags are cleared directly and not through Drop, so this
// function raises no disconnected event for the connection it gives up. Old lookup names go too,
// since answers on the new connection would otherwise be paired with them.
void WebSocketRoomTransport::Connect(const std::string& region) {
  socket.Close();
  connected = false;
  inRoom = false;
  lookUps.clear();
  attempting = true;
  socket.Connect({nullptr, [this](const std::string& text) { OnText(text); },
                  [this](const std::string& reason) { OnClosed(reason); }});
  // Both wait in the socket's queue until it is open.
  socket.Send(nlohmann::json{{"op", "regions"}}.dump());
  // Sent straight to the socket, because SendOp discards everything until the service has accepted
  // the connection.
  socket.Send(nlohmann::json{{"op", "connect"}, {"region", region}}.dump());
}

void WebSocketRoomTransport::CancelAttempt() {
  if (!attempting || connected)
    return;
  // With this cleared, a "connected" message that still gets through is ignored by OnText.
  attempting = false;
  socket.Close();
}

void WebSocketRoomTransport::Disconnect() {
  attempting = false;
  socket.Close();
  // Only an established connection raises the event; ending a mere attempt is silent.
  if (connected)
    Drop("ClientRequest");
}

void WebSocketRoomTransport::Ping() {
  if (!connected)
    return;
  // The send time travels inside the message and is expected back in the "pong", so no table of
  // outstanding pings is kept.
  socket.Send(nlohmann::json{{"op", "ping"}, {"id", nextPingId++}, {"sent", ClockMs()}}.dump());
}

// While not connected the request is discarded and no failure event follows, so a caller that
// needs an outcome has to check IsConnected first.
void WebSocketRoomTransport::SendOp(const nlohmann::json& message) {
  if (connected)
    socket.Send(message.dump());
}

void WebSocketRoomTransport::JoinLobby() {
  SendOp({{"op", "joinLobby"}});
}

void WebSocketRoomTransport::CreateRoom(const std::string& name, const RoomOptions& options) {
  SendOp({{"op", "createRoom"},
          {"name", name},
          {"maxPlayers", options.maxPlayers},
          {"isVisible", options.isVisible},
          {"isOpen", options.isOpen},
          {"properties", ToJson(options.customProperties)},
          {"lobbyProperties", options.lobbyProperties}});
}

void WebSocketRoomTransport::JoinRoom(const std::string& name) {
  SendOp({{"op", "joinRoom"}, {"name", name}});
}

void WebSocketRoomTransport::JoinRandomRoom() {
  SendOp({{"op", "joinRandomRoom"}});
}

void WebSocketRoomTransport::LeaveRoom() {
  SendOp({{"op", "leaveRoom"}});
}

void WebSocketRoomTransport::LookUpEntryFee(const std::string& roomName) {
  // Without this check the name would be queued although SendOp sends nothing, and each later
  // answer would be paired with the name before its own.
  if (!connected)
    return;
  lookUps.push_back(roomName);
  SendOp({{"op", "getRoomEntryFee"}, {"name", roomName}});
}

void WebSocketRoomTransport::SetNickName(const std::string& nickName) {
  SendOp({{"op", "setNickname"}, {"nickname", nickName}});
}

void WebSocketRoomTransport::SetRoomProperties(const RoomProperties& properties) {
  SendOp({{"op", "setRoomProperties"}, {"properties", ToJson(properties)}});
}

void WebSocketRoomTransport::SetRoomOpen(bool isOpen) {
  SendOp({{"op", "setRoomOptions"}, {"isOpen", isOpen}});
}

void WebSocketRoomTransport::LoadScene(int buildIndex) {
  SendOp({{"op", "loadScene"}, {"scene", buildIndex}});
}

void WebSocketRoomTransport::SendCall(int viewId, const std::string& method,
                                      const std::vector<RoomValue>& args, RpcTarget target,
                                      bool keep) {
  // The service supplies the sender: an incoming call carries an actor number, but none is sent
  // here.
  SendOp({{"op", "rpc"},
          {"viewId", viewId},
          {"method", method},
          {"args", ToJson(args)},
          {"target", target == RpcTarget::All ? "all" : "others"},
          {"kept", keep}});
}

void WebSocketRoomTransport::CreateObject(const std::string& templateName,
                                          const float (&position)[3],
                                          const std::vector<RoomValue>& data) {
  // The position is sent as a three-element array, the same shape OnRoomEvent requires when it
  // reads a created object. The rotation is the quaternion for no rotation.
  SendOp({{"op", "instantiate"},
          {"prefab", templateName},
          {"position", {position[0], position[1], position[2]}},
          {"rotation", {0, 0, 0, 1}},
          {"data", ToJson(data)}});
}

void WebSocketRoomTransport::OnText(const std::string& text) {
  // The last argument turns parse exceptions off. Malformed text gives a discarded value, which is
  // not an object, so it is dropped by the next check.
  const nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
  if (!m.is_object())
    return;
  const std::string op = StringField(m, "op");
  if (op == "connected") {
    // Accepts one "connected" per attempt; a repeat, or one arriving after CancelAttempt, changes
    // nothing.
    if (connected || !attempting)
      return;
    attempting = false;
    // Set before the handler runs, so the handler can already send requests such as JoinLobby.
    connected = true;
    if (handlers.connected)
      handlers.connected(StringField(m, "region"));
  } else if (op == "regions") {
    const auto it = m.find("regions");
    if (it == m.end() || !it->is_array())
      return;
    std::vector<std::string> list;
    for (const auto& entry : *it) {
      // Keeps at most the first 64 strings and skips entries of other types. The list is accepted
      // before the connection is, since Connect asks for it first.
      if (entry.is_string() && list.size() < 64)
        list.push_back(entry.get<std::string>());
    }
    if (handlers.regions)
      handlers.regions(list);
  } else if (op == "pong") {
    const auto sent = m.find("sent");
    if (sent == m.end() || !sent->is_number_integer())
      return;
    // A ping stamped 5000 whose answer is read at 5042 gives 42 ms. The range check that follows
    // also makes the cast to int lossless.
    const std::int64_t elapsed = ClockMs() - sent->get<std::int64_t>();
    // An echo from the future or from long ago was not ours.
    if (elapsed < 0 || elapsed > 60000)
      return;
    if (handlers.roundTrip)
      handlers.roundTrip(static_cast<int>(elapsed));
  } else if (op == "disconnected") {
    // The server closes the socket next; report now so the flags clear at once.
    socket.Close();
    attempting = false;
    // During an attempt nothing is raised here. For an established connection Drop clears
    // connected, so the socket's own closing is not reported a second time.
    if (connected)
      Drop(StringField(m, "cause"));
  } else if (op == "error") {
    OnError(m);
  } else if (connected) {
    OnRoomEvent(op, m);
  }
}

void WebSocketRoomTransport::OnRoomEvent(const std::string& op, const nlohmann::json& m) {
  if (op == "joinedLobby") {
    wholeListNext = true;
  } else if (op == "roomList") {
    const auto it = m.find("rooms");
    if (it == m.end() || !it->is_array())
      return;
    std::vector<RoomInfo> rooms;
    for (const auto& entry : *it) {
      if (entry.is_object())
        rooms.push_back(RoomEntryFrom(entry));
    }
    const bool initial = BoolField(m, "initial", false);
    // Only the first initial batch after joining the lobby or leaving a room starts a whole list.
    // Three batches marked initial, initial and not initial give true, false, false.
    const bool starts = initial && wholeListNext;
    wholeListNext = false;
    if (handlers.roomList)
      handlers.roomList(rooms, starts);
  } else if (op == "roomEntryFee") {
    if (lookUps.empty())
      return;
    // Copied because pop_front destroys the element. The name comes from the queue, not from the
    // message, so lookups for A then B need their answers in that order.
    const std::string name = lookUps.front();
    lookUps.pop_front();
    std::optional<int> fee;
    const auto it = m.find("entryfee");
    // A room without a whole-number fee is not one of the game's rooms.
    if (BoolField(m, "found", false) && it != m.end() && it->is_number_integer())
      fee = IntField(m, "entryfee");
    if (handlers.entryFee)
      handlers.entryFee(name, fee);
  } else if (op == "joinedRoom") {
    inRoom = true;
    if (handlers.joinedRoom)
      handlers.joinedRoom(RoomStateFrom(m));
  } else if (op == "leftRoom") {
    inRoom = false;
    wholeListNext = true;
    if (handlers.leftRoom)
      handlers.leftRoom();
  } else if (!inRoom) {
    // From here on the messages concern a room's inside, and those arriving before "joinedRoom" or
    // after "leftRoom" are dropped.
    return;
  } else if (op == "playerJoined") {
    const auto it = m.find("player");
    if (it != m.end() && handlers.playerEntered)
      handlers.playerEntered(PlayerFrom(*it));
  } else if (op == "playerLeft") {
    if (handlers.playerLeft)
      handlers.playerLeft(IntField(m, "actorNumber"));
  } else if (op == "masterChanged") {
    if (handlers.masterChanged)
      handlers.masterChanged(IntField(m, "actorNumber"));
  } else if (op == "playerChanged") {
    if (handlers.playerNickName)
      handlers.playerNickName(IntField(m, "actorNumber"), StringField(m, "nickname"));
  } else if (op == "roomChanged") {
    if (handlers.roomChanged)
      handlers.roomChanged(PropertiesField(m, "properties"), BoolField(m, "isOpen", false));
  } else if (op == "loadScene") {
    if (handlers.loadScene)
      handlers.loadScene(IntField(m, "scene"));
  } else if (op == "rpc") {
    RoomCall call;
    call.viewId = IntField(m, "viewId");
    call.method = StringField(m, "method");
    call.args = ValuesField(m, "args");
    call.senderActor = IntField(m, "actorNumber");
    if (handlers.call)
      handlers.call(call);
  } else if (op == "instantiated") {
    NetworkedObject object;
    object.templateName = StringField(m, "prefab");
    object.viewId = IntField(m, "viewId");
    object.ownerActor = IntField(m, "actorNumber");
    const auto pos = m.find("position");
    // A position of any other length leaves the object's default in place; within a list of three,
    // a non-number component counts as 0.
    if (pos != m.end() && pos->is_array() && pos->size() == 3) {
      for (std::size_t i = 0; i < 3; ++i)
        object.position[i] = (*pos)[i].is_number() ? (*pos)[i].get<float>() : 0.0F;
    }
    object.data = ValuesField(m, "data");
    if (handlers.objectCreated)
      handlers.objectCreated(object);
  }
}

void WebSocketRoomTransport::OnError(const nlohmann::json& m) {
  const std::string code = StringField(m, "code");
  const std::string message = StringField(m, "message");
  // Until the connection is accepted, an error is a refusal whatever request it names. The
  // attempting flag stays set, so the attempt remains open until it is cancelled, closed or
  // replaced.
  if (attempting && !connected) {
    if (handlers.refused)
      handlers.refused(code, message);
    return;
  }
  const std::string request = StringField(m, "request");
  // Points at the stored handler to avoid copying it. Requests without a failure handler of their
  // own keep roomError.
  const std::function<void(const std::string&, const std::string&)>* target = &handlers.roomError;
  if (request == "createRoom")
    target = &handlers.createRoomFailed;
  else if (request == "joinRoom")
    target = &handlers.joinRoomFailed;
  else if (request == "joinRandomRoom")
    target = &handlers.joinRandomFailed;
  if (request == "getRoomEntryFee" && !lookUps.empty()) {
    // A key the service cannot even look up (too long, control characters) names no room.
    const std::string name = lookUps.front();
    // An error uses up its question just as an answer does, which keeps the names left in the
    // queue in step with the answers to come.
    lookUps.pop_front();
    if (handlers.entryFee)
      handlers.entryFee(name, std::nullopt);
    return;
  }
  if (*target)
    (*target)(code, message);
}

// An attempt that closes before it was accepted only loses its flags; no event tells the owner.
void WebSocketRoomTransport::OnClosed(const std::string& reason) {
  attempting = false;
  inRoom = false;
  if (connected)
    Drop(reason);
}

// Callers check connected first and this clears it, so one connection is reported as ended at most
// once. Waiting lookups are forgotten without an entryFee event. The posted task tests the weak
// pointer before reading a member, because the object may be destroyed before the task runs.
void WebSocketRoomTransport::Drop(const std::string& cause) {
  connected = false;
  inRoom = false;
  lookUps.clear();
  // Raised from the main-thread queue, like every other event, never inside a caller.
  post([weak = std::weak_ptr<bool>(alive), this, cause] {
    // A newer connection made meanwhile is not the one that ended.
    if (weak.lock() && !connected && handlers.disconnected)
      handlers.disconnected(cause);
  });
}

}  // namespace quarzel
