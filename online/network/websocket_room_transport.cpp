#include "online/network/websocket_room_transport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace quarzel {
namespace {

std::int64_t ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string StringField(const nlohmann::json& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

WebSocketOptions RoomSocketOptions() {
  WebSocketOptions options;
  options.connectTimeout = WebSocketRoomTransport::kConnectTimeout;
  options.idleTimeout = WebSocketRoomTransport::kIdleTimeout;
  options.maxMessageBytes = WebSocketRoomTransport::kMaxMessageBytes;
  return options;
}

}  // namespace

WebSocketRoomTransport::WebSocketRoomTransport(ServiceUrl serverUrl, NetContextOptions netOptions,
                                               const PostToOwner& post)
    : post(post),
      net(std::make_unique<NetContext>(std::move(netOptions))),
      socket(*net, std::move(serverUrl), "/rooms", post, RoomSocketOptions()),
      alive(std::make_shared<bool>(true)) {}

WebSocketRoomTransport::~WebSocketRoomTransport() {
  alive.reset();
  socket.Close();
}

void WebSocketRoomTransport::SetHandlers(Handlers newHandlers) {
  handlers = std::move(newHandlers);
}

void WebSocketRoomTransport::Connect(const std::string& region) {
  socket.Close();
  connected = false;
  attempting = true;
  socket.Connect({nullptr, [this](const std::string& text) { OnText(text); },
                  [this](const std::string& reason) { OnClosed(reason); }});
  // Both wait in the socket's queue until it is open.
  socket.Send(nlohmann::json{{"op", "regions"}}.dump());
  socket.Send(nlohmann::json{{"op", "connect"}, {"region", region}}.dump());
}

void WebSocketRoomTransport::CancelAttempt() {
  if (!attempting || connected)
    return;
  attempting = false;
  socket.Close();
}

void WebSocketRoomTransport::Disconnect() {
  attempting = false;
  socket.Close();
  if (connected)
    Drop("ClientRequest");
}

void WebSocketRoomTransport::Ping() {
  if (!connected)
    return;
  socket.Send(nlohmann::json{{"op", "ping"}, {"id", nextPingId++}, {"sent", ClockMs()}}.dump());
}

void WebSocketRoomTransport::OnText(const std::string& text) {
  const nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
  if (!m.is_object())
    return;
  const std::string op = StringField(m, "op");
  if (op == "connected") {
    if (connected || !attempting)
      return;
    attempting = false;
    connected = true;
    if (handlers.connected)
      handlers.connected(StringField(m, "region"));
  } else if (op == "regions") {
    const auto it = m.find("regions");
    if (it == m.end() || !it->is_array())
      return;
    std::vector<std::string> list;
    for (const auto& entry : *it) {
      if (entry.is_string() && list.size() < 64)
        list.push_back(entry.get<std::string>());
    }
    if (handlers.regions)
      handlers.regions(list);
  } else if (op == "pong") {
    const auto sent = m.find("sent");
    if (sent == m.end() || !sent->is_number_integer())
      return;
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
    if (connected)
      Drop(StringField(m, "cause"));
  } else if (op == "error" && attempting && !connected) {
    if (handlers.refused)
      handlers.refused(StringField(m, "code"), StringField(m, "message"));
  }
}

void WebSocketRoomTransport::OnClosed(const std::string& reason) {
  attempting = false;
  if (connected)
    Drop(reason);
}

void WebSocketRoomTransport::Drop(const std::string& cause) {
  connected = false;
  // Raised from the main-thread queue, like every other event, never inside a caller.
  post([weak = std::weak_ptr<bool>(alive), this, cause] {
    // A newer connection made meanwhile is not the one that ended.
    if (weak.lock() && !connected && handlers.disconnected)
      handlers.disconnected(cause);
  });
}

}  // namespace quarzel
