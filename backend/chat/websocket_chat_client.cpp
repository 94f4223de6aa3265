/*
 * Runs the chat protocol over a WebSocket, one JSON object per message with its kind in "op". Work
 * from the socket is queued in a locked inbox, and Service runs it on the caller's thread, where
 * it moves the connection state and calls the listener. Connect must come first; subscribing and
 * sending are refused until the service has answered "connected". After a disconnect the same
 * client may connect again.
 */
#include "backend/chat/websocket_chat_client.h"

#include <nlohmann/json.hpp>

namespace quarzel {
namespace {

WebSocketOptions ChatSocketOptions() {
  WebSocketOptions options;
  options.connectTimeout = WebSocketChatClient::kConnectTimeout;
  options.idleTimeout = WebSocketChatClient::kIdleTimeout;
  options.maxMessageBytes = WebSocketChatClient::kMaxMessageBytes;
  return options;
}

// A missing field and one of another type both read as empty.
std::string StringField(const nlohmann::json& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A JSON array of strings, or nullopt when it is anything else.
std::optional<std::vector<std::string>> Strings(const nlohmann::json& m, const char* key) {
  const auto it = m.find(key);
  if (it == m.end() || !it->is_array())
    return std::nullopt;
  std::vector<std::string> out;
  for (const auto& entry : *it) {
    // One bad entry refuses the whole list; dropping it would shift later entries against the
    // parallel list.
    if (!entry.is_string())
      return std::nullopt;
    out.push_back(entry.get<std::string>());
  }
  return out;
}

}  // namespace

// The socket's handler holds its own copy of the inbox pointer, not `this`. The copy is made while
// the members are initialised, so inbox must be declared before socket. `arrived` runs with the
// lock held: it should only post a wake-up and must not call Service.
WebSocketChatClient::WebSocketChatClient(NetContext& net, ServiceUrl serverUrl,
                                         ChatClientListener& listener,
                                         std::function<void()> arrived)
    : socket(
          net, std::move(serverUrl), "/chat",
          [inbox = inbox](std::function<void()> work) {
            std::lock_guard lock(inbox->mutex);
            inbox->work.push_back(std::move(work));
            if (inbox->arrived)
              inbox->arrived();
          },
          ChatSocketOptions()),
      listener(listener) {
  std::lock_guard lock(inbox->mutex);
  inbox->arrived = std::move(arrived);
}

// Taking the lock waits for an `arrived` call in progress; after that no late work can reach the
// owner's callback. Work still queued is never run, since only Service runs it.
WebSocketChatClient::~WebSocketChatClient() {
  socket.Close();
  std::lock_guard lock(inbox->mutex);
  inbox->arrived = nullptr;
}

bool WebSocketChatClient::Connect(const std::string& appId, const std::string& appVersion,
                                  const AuthenticationValues& authValues) {
  // A second attempt is refused while one is under way or connected. True means only that the
  // attempt started.
  if (state != ChatState::Uninitialized && state != ChatState::Disconnected)
    return false;
  userId.clear();
  ChangeState(ChatState::ConnectingToFrontEnd);
  socket.Connect({[this] { ChangeState(ChatState::Authenticating); },
                  [this](const std::string& text) { OnText(text); },
                  [this](const std::string& reason) { OnClosed(reason); }});
  // Waits in the socket's queue until it is open. The user id is what the game asked
  // for; the service answers with the account's own name.
  socket.Send(nlohmann::json{{"op", "connect"},
                             {"appId", appId},
                             {"appVersion", appVersion},
                             {"userId", authValues.UserId},
                             {"token", authValues.Token}}
                  .dump());
  return true;
}

void WebSocketChatClient::Service() {
  std::deque<std::function<void()>> arrived;
  {
    // The lock covers just the swap, so handlers run without it and work posted meanwhile waits
    // for the next Service.
    std::lock_guard lock(inbox->mutex);
    arrived.swap(inbox->work);
  }
  // The work refers to this client, so a listener must not destroy the client from within a
  // callback.
  for (auto& work : arrived)
    work();
}

void WebSocketChatClient::Disconnect() {
  if (state == ChatState::Disconnected || state == ChatState::Uninitialized)
    return;
  ChangeState(ChatState::Disconnecting);
  socket.Close();
  // Set before the listener is told, so a close report arriving later from the socket is ignored
  // by OnClosed.
  ChangeState(ChatState::Disconnected);
  listener.OnDisconnected();
}

bool WebSocketChatClient::Subscribe(const std::vector<std::string>& channels) {
  if (!Connected())
    return false;
  // True means the requests were handed to the socket; the service's answer arrives later as
  // "subscribed".
  for (const std::string& channel : channels)
    socket.Send(nlohmann::json{{"op", "subscribe"}, {"channel", channel}}.dump());
  return true;
}

bool WebSocketChatClient::PublishMessage(const std::string& channelName,
                                         const std::string& message) {
  if (!Connected())
    return false;
  // Typed text may hold invalid UTF-8, on which a default dump throws; here the bad bytes become
  // the replacement character. The -1 keeps the JSON on one line.
  socket.Send(
      nlohmann::json{{"op", "publish"}, {"channel", channelName}, {"message", message}}.dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace));
  return true;
}

bool WebSocketChatClient::SendPrivateMessage(const std::string& target,
                                             const std::string& message) {
  if (!Connected())
    return false;
  socket.Send(nlohmann::json{{"op", "sendPrivate"}, {"to", target}, {"message", message}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace));
  return true;
}

void WebSocketChatClient::ChangeState(ChatState next) {
  if (state == next)
    return;
  // Stored before the call, so a listener that asks for State sees the new value.
  state = next;
  listener.OnChatStateChange(next);
}

void WebSocketChatClient::OnText(const std::string& text) {
  const nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
  if (!m.is_object())
    return;
  const std::string op = StringField(m, "op");
  if (op == "connected") {
    // A repeated "connected" is ignored, so OnConnected comes once per connection.
    if (state != ChatState::Authenticating && state != ChatState::ConnectingToFrontEnd)
      return;
    // The order matters: ChatManager's OnConnected reads UserId and subscribes at once, which
    // needs both the name and the connected state in place.
    userId = StringField(m, "userName");
    ChangeState(ChatState::ConnectedToFrontEnd);
    listener.OnConnected();
  } else if (op == "subscribed" || op == "unsubscribed") {
    const std::string channel = StringField(m, "channel");
    if (op == "subscribed")
      listener.OnSubscribed({channel}, {true});
    else
      listener.OnUnsubscribed({channel});
  } else if (op == "channelMessages") {
    const auto senders = Strings(m, "senders");
    const auto messages = Strings(m, "messages");
    if (!senders || !messages || senders->size() != messages->size())
      return;
    listener.OnGetMessages(StringField(m, "channel"), *senders, *messages);
  } else if (op == "privateMessage") {
    const std::string sender = StringField(m, "sender");
    const std::string channel = StringField(m, "channel");
    listener.OnPrivateMessage(sender, StringField(m, "message"), channel);
    const auto delivered = m.find("delivered");
    // Warns only about the player's own undelivered message. For userId "ann" and channel
    // "ann:bob", the first 4 characters match "ann:" and the rest gives "bob is not online";
    // "bob:ann" does not match. The size check keeps substr within range.
    if (delivered != m.end() && delivered->is_number_integer() && delivered->get<int>() == 0 &&
        channel.size() > userId.size() &&
        channel.compare(0, userId.size() + 1, userId + ":") == 0) {
      listener.DebugReturn(DebugLevel::Warning,
                           channel.substr(userId.size() + 1) + " is not online");
    }
  } else if (op == "error") {
    // ChatManager cuts this text at the first ": " to show only the message, so the separator must
    // stay.
    listener.DebugReturn(DebugLevel::Error,
                         StringField(m, "code") + ": " + StringField(m, "message"));
  } else if (op == "disconnected") {
    // The server closes the socket next; report now.
    OnClosed(StringField(m, "cause"));
  }
}

void WebSocketChatClient::OnClosed(const std::string& reason) {
  // A "disconnected" message and the socket's own close can both arrive here. Only the first
  // counts; a second OnDisconnected would double ChatManager's retry pause again.
  if (state == ChatState::Disconnected || state == ChatState::Uninitialized)
    return;
  socket.Close();
  ChangeState(ChatState::Disconnected);
  // Sent as Info, which ChatManager does not show, so an error reported just before stays on
  // screen.
  listener.DebugReturn(DebugLevel::Info, "disconnected: " + reason);
  listener.OnDisconnected();
}

}  // namespace quarzel
