/*
 * Runs the room protocol over WebSockets. OnMessage takes a text through the cut-off check, the
 * rate limits and the JSON checks, then looks its op up in a table and calls the handler. Handlers
 * read their fields through RoomInput, act on the connection's directory or room, and throw
 * RoomRefusal, which OnMessage turns into an error answer. The connection map is shared under a
 * mutex, and a connection's region and directory are set and cleared together. OnClose, flooding
 * and a client's disconnect all go through LeaveEverything, which takes the connection out of its
 * room and lobby.
 */
#include "server/rooms/room_service.h"

#include <algorithm>
#include <chrono>

#include "server/auth/secrets.h"
#include "server/core/json_text.h"
#include "server/rooms/room_answer.h"
#include "server/rooms/room_refusal.h"

namespace quarzel::server {
namespace {

using nlohmann::json;

std::int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The value of `key` in a query string such as "region=eu&x=1", without decoding: region
// tokens are plain letters and digits.
std::string QueryValue(const std::string& query, const std::string& key) {
  // For key x in "region=eu&x=1" the first pair, characters 0 to 8, does not match, start moves to
  // 10 and the pair "x=1" gives "1". The first match wins, and a missing key and an empty value
  // both give an empty string.
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    if (pair.compare(0, key.size() + 1, key + "=") == 0)
      return pair.substr(key.size() + 1);
    start = end + 1;
  }
  return "";
}

const char* const tooManyGuesses = "Too many wrong room keys, wait a few seconds and try again";

}  // namespace

// RoomInput and the region directories keep a reference to the limits, so they are given the
// member and not the parameter, which ends with the constructor.
RoomService::RoomService(std::vector<std::string> regionsIn, Metrics& metrics, RoomLimits limitsIn,
                         Now nowIn)
    : regions(std::move(regionsIn)),
      metrics(metrics),
      limits(limitsIn),
      now(std::move(nowIn)),
      input(limits),
      addressMessages(limits.addressMessagesPerSecond, limits.addressMessageBurst,
                      limits.maxLimiterKeys),
      accountMessages(limits.accountMessagesPerSecond, limits.accountMessageBurst,
                      limits.maxLimiterKeys),
      addressGuesses(limits.addressGuessesPerSecond, limits.addressGuessBurst,
                     limits.maxLimiterKeys),
      accountGuesses(limits.accountGuessesPerSecond, limits.accountGuessBurst,
                     limits.maxLimiterKeys) {
  handlers = {{"connect", &RoomService::HandleConnect},
              {"ping", &RoomService::HandlePing},
              {"regions", &RoomService::HandleRegions},
              {"disconnect", &RoomService::HandleDisconnect},
              {"joinLobby", &RoomService::HandleJoinLobby},
              {"leaveLobby", &RoomService::HandleLeaveLobby},
              {"getRoomEntryFee", &RoomService::HandleGetRoomEntryFee},
              {"setNickname", &RoomService::HandleSetNickname},
              {"createRoom", &RoomService::HandleCreateRoom},
              {"joinRoom", &RoomService::HandleJoinRoom},
              {"joinRandomRoom", &RoomService::HandleJoinRandomRoom},
              {"leaveRoom", &RoomService::HandleLeaveRoom},
              {"setRoomProperties", &RoomService::HandleSetRoomProperties},
              {"setRoomOptions", &RoomService::HandleSetRoomOptions},
              {"loadScene", &RoomService::HandleLoadScene},
              {"rpc", &RoomService::HandleRpc},
              {"instantiate", &RoomService::HandleInstantiate}};
  for (const std::string& region : regions) {
    directories[region] = std::make_unique<RegionDirectory>(region, limits, metrics);
  }
}

// An empty op or a null id is left out of the answer. Sending an error also counts one refusal
// under its code, so the handlers that throw need not count it.
void RoomService::Error(const std::shared_ptr<WebSocketPeer>& peer, const std::string& code,
                        const std::string& text, const std::string& op, const json& id) {
  json error = {{"op", "error"}, {"code", code}, {"message", text}};
  if (!op.empty())
    error["request"] = op;
  peer->Send(DumpJson(AnswerWithId(std::move(error), id)));
  metrics.Increment("quarzel_room_messages_refused_total", "cause=\"" + code + "\"");
}

// The shared pointer keeps the connection alive for its handler even when OnClose erases the entry
// meanwhile.
std::shared_ptr<RoomService::Connection> RoomService::Find(const WebSocketPeer* peer) {
  std::shared_lock lock(mutex);
  const auto it = connections.find(peer);
  return it == connections.end() ? nullptr : it->second;
}

void RoomService::OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) {
  {
    std::lock_guard lock(mutex);
    // The entry must exist before Connect runs, which looks the peer up again. A bad region in the
    // query gives an error but leaves the socket open for a "connect" message.
    connections[peer.get()] = std::make_shared<Connection>(
        Connection{peer, Secrets::RandomHex(8), "", nullptr, "", false, nullptr,
                   RateLimiter(limits.messagesPerSecond, limits.messageBurst), false});
  }
  const std::string region = QueryValue(query, "region");
  if (!region.empty())
    Connect(peer, region, nullptr);
}

void RoomService::Connect(const std::shared_ptr<WebSocketPeer>& peer, const std::string& region,
                          const json& id) {
  const auto known = directories.find(region);
  if (known == directories.end()) {
    Error(peer, "UnknownRegion", "unknown region \"" + CutUtf8(region, 32) + "\"", "connect", id);
    return;
  }
  std::string connectionId;
  {
    std::lock_guard lock(mutex);
    const auto it = connections.find(peer.get());
    if (it == connections.end())
      return;
    Connection& connection = *it->second;
    // A non-empty region is the mark of being connected, so a second connect is refused until
    // HandleDisconnect clears it.
    if (!connection.region.empty()) {
      Error(peer, "AlreadyConnected", "already connected to region \"" + connection.region + "\"",
            "connect", id);
      return;
    }
    connection.region = region;
    connection.directory = known->second.get();
    connectionId = connection.id;
  }
  metrics.AddGauge("quarzel_room_connections", "region=\"" + region + "\"", 1);
  peer->Send(DumpJson(AnswerWithId({{"op", "connected"},
                                    {"region", region},
                                    {"connectionId", connectionId},
                                    {"serverTime", NowMillis()}},
                                   id)));
}

// Asks the narrowest bucket first, so a message refused by its own connection takes nothing from
// the buckets shared with other connections. With the default limits, 201 messages at one instant
// leave 200 taken from the address bucket of 800, and the last returns "connection".
const char* RoomService::OverLimit(const WebSocketPeer& peer, Connection& connection) {
  const Clock::time_point at = now();
  if (!connection.limiter.Allow(at))
    return "connection";
  if (!addressMessages.Allow(peer.Address(), at))
    return "address";
  if (!accountMessages.Allow(peer.Account(), at))  // no account: not limited
    return "account";
  return nullptr;
}

void RoomService::OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) {
  const std::shared_ptr<Connection> connection = Find(peer.get());
  if (!connection || connection->cutOff)
    return;
  if (const char* limit = OverLimit(*peer, *connection)) {
    // Flooding costs the flooder its connection, never anyone else's time. What a cut
    // connection still sends is not read, so it draws on no shared bucket.
    connection->cutOff = true;
    metrics.Increment("quarzel_room_messages_refused_total", "cause=\"Flooding\"");
    metrics.Increment("quarzel_room_floods_total", std::string("limit=\"") + limit + "\"");
    // The room is left now, not when the socket ends, so the player's place is free at once. The
    // region stays set, and OnClose lowers the gauge later.
    LeaveEverything(peer.get(), *connection, false);
    peer->Send(R"({"op":"disconnected","cause":"Flooding"})");
    peer->Close();
    return;
  }
  const json message = ParseJsonText(text);
  if (message.is_discarded() || !message.is_object() || !message.contains("op") ||
      !message["op"].is_string()) {
    Error(peer, "BadMessage", "expected a JSON object with a string \"op\"", "", nullptr);
    return;
  }
  // The op is echoed in errors, so it is cut first. The names in the table are much shorter than
  // 64, so cutting cannot turn an unknown op into a known one.
  const std::string op = CutUtf8(message["op"].get<std::string>(), 64);
  // Used when the message has no id: AnswerWithId adds nothing for null. An id sent as null is
  // refused below, since it is not a number.
  const json noId;
  const auto idField = message.find("id");
  if (idField != message.end() && !idField->is_number()) {
    Error(peer, "BadMessage", "\"id\" must be a number", op, nullptr);
    return;
  }
  const json& id = idField == message.end() ? noId : *idField;
  const auto handler = handlers.find(op);
  if (handler == handlers.end()) {
    Error(peer, "UnknownOperation", "unknown op \"" + op + "\"", op, id);
    return;
  }
  // Past this point a handler may use connection.directory without a null check, because region
  // and directory are set together. HandleConnect and HandleRegions do not touch it.
  if (op != "connect" && op != "regions" && connection->region.empty()) {
    Error(peer, "NotConnected", "send {\"op\":\"connect\",\"region\":…} first", op, id);
    return;
  }
  try {
    (this->*(handler->second))(Request{peer, *connection, message, id});
  } catch (const RoomRefusal& refusal) {
    Error(peer, refusal.Code(), refusal.what(), op, id);
  }
}

void RoomService::HandleConnect(const Request& r) {
  if (!r.message.contains("region") || !r.message["region"].is_string())
    throw RoomRefusal("BadMessage", "\"connect\" needs a string \"region\"");
  Connect(r.peer, r.message["region"], r.id);
}

void RoomService::HandlePing(const Request& r) {
  json pong = {{"op", "pong"}, {"serverTime", NowMillis()}};
  // The client's own stamp comes back untouched so it can work out the round trip.
  for (const char* key : {"id", "sent"}) {
    if (r.message.contains(key)) {
      if (!r.message[key].is_number())
        throw RoomRefusal("BadMessage", std::string("\"") + key + "\" must be a number");
      pong[key] = r.message[key];
    }
  }
  r.peer->Send(DumpJson(pong));
}

void RoomService::HandleRegions(const Request& r) {
  r.peer->Send(DumpJson(AnswerWithId({{"op", "regions"}, {"regions", regions}}, r.id)));
}

void RoomService::HandleDisconnect(const Request& r) {
  LeaveEverything(r.peer.get(), r.connection, true);
  std::string region;
  {
    // Region is cleared so that OnClose does not lower the gauge a second time, and under the
    // mutex because CountByRegion reads it for all connections.
    std::lock_guard lock(mutex);
    region = r.connection.region;
    r.connection.region.clear();
    r.connection.directory = nullptr;
  }
  metrics.AddGauge("quarzel_room_connections", "region=\"" + region + "\"", -1);
  r.peer->Send(R"({"op":"disconnected","cause":"ClientRequest"})");
  r.peer->Close();
}

void RoomService::HandleJoinLobby(const Request& r) {
  // The answer goes first so that it is sent before any batch of the list. For a player in a room
  // this sets just the flag, and HandleLeaveRoom starts the list later.
  r.peer->Send(DumpJson(AnswerWithId({{"op", "joinedLobby"}}, r.id)));
  r.connection.inLobby = true;
  if (!r.connection.room)
    r.connection.directory->RoomLobby().AddMember(r.peer);
}

void RoomService::HandleLeaveLobby(const Request& r) {
  r.connection.inLobby = false;
  r.connection.directory->RoomLobby().RemoveMember(r.peer.get());
  r.peer->Send(DumpJson(AnswerWithId({{"op", "leftLobby"}}, r.id)));
}

// Takes one token from both buckets and ignores the results: an empty bucket shows up as a wait in
// the next FindByName.
void RoomService::CountWrongGuess(const WebSocketPeer& peer, Clock::time_point at) {
  addressGuesses.Allow(peer.Address(), at);
  accountGuesses.Allow(peer.Account(), at);
}

// Looks a room up for a client that names it, at the price of a token when the name is wrong; a
// right name costs nothing. With the default account limits, ten wrong names at one instant empty
// the bucket, and at 0.5 tokens a second the next try is possible after 2 seconds.
std::shared_ptr<Room> RoomService::FindByName(const Request& r, const std::string& name) {
  const Clock::time_point at = now();
  // Held across the test and the count, so that parallel lookups from one address cannot all pass
  // on the last token.
  std::lock_guard lock(guessMutex);
  // Refused found or not, so that a right guess past the limit is not told apart.
  if (addressGuesses.WaitSeconds(r.peer->Address(), at) > 0 ||
      accountGuesses.WaitSeconds(r.peer->Account(), at) > 0) {
    throw RoomRefusal("TooManyGuesses", tooManyGuesses);
  }
  std::shared_ptr<Room> room = r.connection.directory->Find(name);
  if (!room)
    CountWrongGuess(*r.peer, at);
  return room;
}

void RoomService::HandleGetRoomEntryFee(const Request& r) {
  const std::string name = input.Name(r.message, "name", "room names");
  const std::shared_ptr<Room> room = FindByName(r, name);
  // A room without an integer fee and a missing room both give a null fee, and `found` tells them
  // apart.
  r.peer->Send(DumpJson(AnswerWithId({{"op", "roomEntryFee"},
                                      {"name", name},
                                      {"found", room != nullptr},
                                      {"entryfee", room ? room->EntryFee() : json(nullptr)}},
                                     r.id)));
}

void RoomService::HandleSetNickname(const Request& r) {
  const std::string nickname = input.Name(r.message, "nickname", "nicknames", true);
  r.connection.nickname = nickname;
  if (r.connection.room)
    r.connection.room->SetNickname(r.peer.get(), nickname);
}

void RoomService::RequireNoRoom(const Connection& connection) {
  if (connection.room)
    throw RoomRefusal("AlreadyInRoom", "Leave your current room first");
}

Room& RoomService::RequireRoom(const Connection& connection) {
  if (!connection.room)
    throw RoomRefusal("NotInRoom", "You are not in a room");
  return *connection.room;
}

// The fields are read before Create, and the connection gets its room when Create returns, so a
// refusal at any step leaves the player free to try again.
void RoomService::HandleCreateRoom(const Request& r) {
  RequireNoRoom(r.connection);
  RoomSettings settings;
  settings.name = input.Name(r.message, "name", "room names");
  settings.maxPlayers = input.Int(r.message, "maxPlayers");
  if (settings.maxPlayers < 2 || settings.maxPlayers > 4)
    throw RoomRefusal("BadRoomOptions", "a room holds 2 to 4 players");
  settings.isVisible = input.Bool(r.message, "isVisible", true);
  settings.isOpen = input.Bool(r.message, "isOpen", true);
  settings.properties = input.Properties(r.message, "properties", false);
  input.CheckPropertyBounds(settings.properties);
  settings.lobbyProperties = input.Keys(r.message, "lobbyProperties");
  r.connection.room =
      r.connection.directory->Create(std::move(settings), r.peer, r.connection.nickname, r.id);
}

void RoomService::HandleJoinRoom(const Request& r) {
  RequireNoRoom(r.connection);
  const std::string name = input.Name(r.message, "name", "room names");
  std::shared_ptr<Room> room = FindByName(r, name);
  if (!room)
    throw RoomRefusal("RoomNotFound", "This room does not exist");
  // No lock is held between FindByName and Enter, so the room may end in between. Refusals for
  // other reasons, such as a full room, cost no guess.
  try {
    room->Enter(r.peer, r.connection.nickname, false, false, r.id);
  } catch (const RoomRefusal& refusal) {
    // The room ended since it was found: to the client that is a wrong name like any other.
    if (refusal.Code() == "RoomNotFound")
      CountWrongGuess(*r.peer, now());
    throw;
  }
  r.connection.room = std::move(room);
}

// Tries the rooms from oldest to newest, so older rooms fill up first. No name is given, so
// nothing is counted as a guess; Enter is asked for listed rooms only, which keeps private ones
// out.
void RoomService::HandleJoinRandomRoom(const Request& r) {
  RequireNoRoom(r.connection);
  for (std::shared_ptr<Room>& room : r.connection.directory->ByAge()) {
    try {
      room->Enter(r.peer, r.connection.nickname, false, true, r.id);
    } catch (const RoomRefusal&) {
      continue;  // closed, full, private or gone meanwhile: try the next
    }
    r.connection.room = std::move(room);
    return;
  }
  throw RoomRefusal("NoRoomAvailable", "No open room to join");
}

void RoomService::LeaveRoom(const WebSocketPeer* peer, Connection& connection, bool tell,
                            const json& id) {
  if (!connection.room)
    return;
  // The local pointer keeps the room alive through Leave and Forget, while the connection already
  // counts as being in no room. Leave returns true when the last player is gone, and the directory
  // then drops the room.
  const std::shared_ptr<Room> room = std::move(connection.room);
  connection.room = nullptr;
  if (room->Leave(peer, tell, id))
    connection.directory->Forget(room);
}

// May run twice, after flooding and again in OnClose: the second run finds no room and no lobby
// member. A null directory means the peer never connected or has disconnected, and there is
// nothing to leave.
void RoomService::LeaveEverything(const WebSocketPeer* peer, Connection& connection, bool tell) {
  if (!connection.directory)
    return;
  LeaveRoom(peer, connection, tell, nullptr);
  connection.inLobby = false;
  connection.directory->RoomLobby().RemoveMember(peer);
}

void RoomService::HandleLeaveRoom(const Request& r) {
  RequireRoom(r.connection);
  // Room::Leave sends the answer with the id. A player who had joined the lobby then gets the
  // whole list from the start.
  LeaveRoom(r.peer.get(), r.connection, true, r.id);
  if (r.connection.inLobby)
    r.connection.directory->RoomLobby().AddMember(r.peer);
}

void RoomService::HandleSetRoomProperties(const Request& r) {
  Room& room = RequireRoom(r.connection);
  // Properties reads a missing field as an empty object, so without this test the request would
  // pass as a change of nothing.
  if (!r.message.contains("properties"))
    throw RoomRefusal("BadMessage", "\"properties\" must be an object");
  room.SetProperties(r.peer.get(), input.Properties(r.message, "properties", true), input);
}

void RoomService::HandleSetRoomOptions(const Request& r) {
  Room& room = RequireRoom(r.connection);
  // An absent flag stays distinct from false, so one option can be changed without naming the
  // other.
  const std::optional<bool> isOpen = input.OptionalBool(r.message, "isOpen");
  const std::optional<bool> isVisible = input.OptionalBool(r.message, "isVisible");
  if (!isOpen && !isVisible)
    throw RoomRefusal("BadMessage", "give \"isOpen\" or \"isVisible\"");
  room.SetOptions(r.peer.get(), isOpen, isVisible);
}

void RoomService::HandleLoadScene(const Request& r) {
  Room& room = RequireRoom(r.connection);
  const std::int32_t scene = input.Int(r.message, "scene");
  if (scene < 0)
    throw RoomRefusal("BadMessage", "\"scene\" must not be negative");
  room.LoadScene(r.peer.get(), scene);
}

void RoomService::HandleRpc(const Request& r) {
  Room& room = RequireRoom(r.connection);
  const std::int32_t viewId = input.Int(r.message, "viewId");
  const std::string method = input.Name(r.message, "method", "method names");
  json args = input.Values(r.message, "args");
  // "others" gives true and "all" gives false; Choice refuses anything else.
  const bool toOthers = input.Choice(r.message, "target", {"all", "others"}) == "others";
  const bool kept = input.Bool(r.message, "kept", false);
  room.Call(r.peer.get(), viewId, method, std::move(args), toOthers, kept);
}

void RoomService::HandleInstantiate(const Request& r) {
  Room& room = RequireRoom(r.connection);
  const std::string prefab = input.Name(r.message, "prefab", "prefab names");
  json position = input.Numbers(r.message, "position", 3);
  json rotation = input.Numbers(r.message, "rotation", 4);
  json data = input.Values(r.message, "data");
  room.Instantiate(r.peer.get(), prefab, std::move(position), std::move(rotation), std::move(data));
}

void RoomService::OnClose(const std::shared_ptr<WebSocketPeer>& peer) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex);
    const auto it = connections.find(peer.get());
    if (it == connections.end())
      return;
    connection = it->second;
    // The entry is erased first and the rest is done without the mutex, as leaving takes the locks
    // of the directory, room and lobby. After OnShutdown no entry is found and the gauge stays as
    // it is.
    connections.erase(it);
  }
  LeaveEverything(peer.get(), *connection, false);
  if (!connection->region.empty())
    metrics.AddGauge("quarzel_room_connections", "region=\"" + connection->region + "\"", -1);
}

void RoomService::OnSignedOut(const std::shared_ptr<WebSocketPeer>& peer) {
  // The socket's end leaves the room and the lobby, as any dropped connection does.
  peer->Send(R"({"op":"disconnected","cause":"SignedOut"})");
  peer->Close();
}

void RoomService::OnShutdown() {
  std::lock_guard lock(mutex);
  for (auto& [raw, connection] : connections) {
    if (auto peer = connection->peer.lock()) {
      peer->Send(R"({"op":"disconnected","cause":"ServerShutdown"})");
      peer->Close();
    }
    if (!connection->region.empty()) {
      metrics.AddGauge("quarzel_room_connections", "region=\"" + connection->region + "\"", -1);
    }
  }
  // Sockets that close after this find no entry, so OnClose does not lower the gauge again.
  connections.clear();
}

std::map<std::string, int> RoomService::CountByRegion() {
  std::lock_guard lock(mutex);
  std::map<std::string, int> counts;
  for (const auto& [raw, connection] : connections) {
    // Sockets that are open but not connected to a region are not counted.
    if (!connection->region.empty())
      ++counts[connection->region];
  }
  return counts;
}

}  // namespace quarzel::server
