/*
 * Runs the chat protocol over WebSocket peers: JSON requests come in through OnMessage, pass the
 * rate limits and a state check, and go to one handler per operation. A connection starts Open, is
 * Authenticating while its token and user name are looked up on the `lookups` pool, and becomes
 * Connected in Admit. One mutex guards the connection table and two indexes into it, by channel
 * and by folded user name, which Forget keeps in step when a connection leaves. Sign-outs arrive
 * from AuthService through EndSession, and shutdown empties the table before waiting for the
 * lookups.
 */
#include "server/chat/chat_service.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <optional>
#include <vector>

#include "server/auth/secrets.h"
#include "server/core/api_error.h"
#include "server/core/json_text.h"
#include "server/core/logger.h"
#include "server/core/text_rules.h"
#include "server/storage/store_error.h"

namespace quarzel::server {
namespace {

const char* kNotConnected = "send {\"op\":\"connect\",\"token\":…} and wait for \"connected\"";

std::string Refusal(const std::string& code, const std::string& text) {
  return DumpJson({{"op", "error"}, {"code", code}, {"message", text}});
}

// Comes before each `get_ref` on a client's field, which throws on a value of another type, and
// before `[]`, which on a const object must not be given a missing key.
bool IsStringField(const nlohmann::json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && it->is_string();
}

// The cast drops a fraction: a rate of 2.5 reads "at most 2 a second".
std::string PerSecond(double rate) {
  return "at most " + std::to_string(static_cast<int>(rate)) + " a second";
}

}  // namespace

ChatService::ChatService(AuthService& auth, Store& store, Metrics& metrics)
    : auth(auth), store(store), metrics(metrics) {
  // The callback holds a bare `this`, so the subscription has to be dropped before the members it
  // uses are destroyed.
  signOuts = auth.OnSignOut([this](const std::string& tokenHash) { EndSession(tokenHash); });
}

ChatService::~ChatService() {
  // Waits for a sign-out being told right now; none is told after.
  signOuts.reset();
  // Posted lookups hold a bare `this` too, so they have to finish before the members go.
  lookups.join();
}

// ASCII letters and digits only, whatever the locale. As ':' is not allowed, the
// "sender:addressee" label of a private message can never equal a public channel's name.
bool ChatService::IsValidChannel(const std::string& channel) {
  if (channel.empty() || channel.size() > maxChannelNameBytes)
    return false;
  return std::all_of(channel.begin(), channel.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

// Counts the bytes that do not have the form 10xxxxxx, which is one for each UTF-8 code point: "é"
// is C3 A9, where C3 counts and A9 does not, so 1. A combining mark counts as a character of its
// own.
std::size_t ChatService::CountChars(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Touches none of the state under the mutex, so it is called both with the lock held (the
// operation handlers) and without it (OnMessage after unlocking, Authenticate).
void ChatService::Refuse(const Peer& peer, const std::string& code, const std::string& text) {
  // Codes are a fixed set, so the label cannot grow with what clients send.
  metrics.Increment("quarzel_chat_refusals_total", "cause=\"" + code + "\"");
  peer->Send(Refusal(code, text));
}

void ChatService::OnOpen(const Peer& peer, const std::string&) {
  std::lock_guard lock(mutex);
  if (stopping)
    return;
  // A peer turned away here is never entered in the table, so whatever it still sends is dropped
  // by the lookup in OnMessage.
  if (connections.size() >= maxConnections) {
    metrics.Increment("quarzel_chat_refusals_total", "cause=\"Full\"");
    peer->Send(Refusal("Full", "the chat service is full; try again later"));
    peer->Close();
    return;
  }
  // The table is keyed by the raw pointer and holds the peer weakly: it does not keep a socket
  // alive, and a send first has to lock() the peer.
  connections[peer.get()].peer = peer;
}

void ChatService::OnMessage(const Peer& peer, const std::string& text) {
  // Parsed before the lock is taken, so a long text does not hold up the other connections. A
  // parse failure is reported further down, after the rate limits, so malformed messages use up
  // the allowance as well.
  const nlohmann::json message = ParseJsonText(text);
  std::unique_lock lock(mutex);
  const auto found = connections.find(peer.get());
  if (found == connections.end())
    return;  // refused at open, or the server is stopping
  // Points into the table: valid only while the lock is held, and no longer after Forget.
  Connection& c = found->second;
  if (const std::optional<std::string> limited = TakeTokens(peer, c)) {
    ++c.rateRefusals;
    // The count covers refusals since the last accepted operation, so a client that keeps sending
    // while limited is cut off, while one that slows down starts again from zero.
    if (c.rateRefusals >= floodRefusals) {
      metrics.Increment("quarzel_chat_refusals_total", "cause=\"Flooding\"");
      peer->Send(DumpJson({{"op", "disconnected"}, {"cause", "Flooding"}}));
      peer->Close();
      Forget(peer.get());
      return;
    }
    lock.unlock();
    Refuse(peer, "RateLimited", *limited);
    return;
  }
  if (message.is_discarded() || !message.is_object() || !IsStringField(message, "op")) {
    lock.unlock();
    Refuse(peer, "BadMessage", "expected a JSON object with a string \"op\"");
    return;
  }
  const std::string op = message["op"];
  if (op == "connect") {
    // Authenticating counts as connected here too, so a second "connect" sent during the lookup is
    // refused.
    if (c.state != State::Open) {
      lock.unlock();
      Refuse(peer, "AlreadyConnected", "this connection has already connected");
      return;
    }
    // HandleConnect takes the mutex itself, so it has to be free by now.
    lock.unlock();
    HandleConnect(peer, message);
    return;
  }
  // Names are checked before the state, so a misspelt operation is reported as unknown even ahead
  // of "connect". The echoed name is cut, which bounds the reply.
  if (op != "subscribe" && op != "unsubscribe" && op != "publish" && op != "sendPrivate" &&
      op != "disconnect") {
    lock.unlock();
    Refuse(peer, "UnknownOperation", "unknown op \"" + CutUtf8(op, 64) + "\"");
    return;
  }
  // Operations sent while the lookup is still running are refused, not queued: the client has to
  // wait for "connected".
  if (c.state != State::Connected) {
    lock.unlock();
    Refuse(peer, "NotConnected", kNotConnected);
    return;
  }
  // Reset only here, past the checks above: a malformed message or an unknown operation leaves the
  // count as it was.
  c.rateRefusals = 0;
  if (op == "subscribe") {
    HandleSubscribe(peer, c, message);
  } else if (op == "unsubscribe") {
    HandleUnsubscribe(peer, c, message);
  } else if (op == "publish") {
    HandlePublish(peer, c, message);
  } else if (op == "sendPrivate") {
    HandlePrivate(peer, c, message);
  } else {
    peer->Send(R"({"op":"disconnected","cause":"ClientRequest"})");
    peer->Close();
    // Forgotten at once instead of when the socket closes; OnClose then finds nothing to do.
    Forget(peer.get());
  }
}

std::optional<std::string> ChatService::TakeTokens(const Peer& peer, Connection& c) {
  // Every bucket is looked at before any is drawn on, all under the mutex: a request one
  // bucket refuses costs the others nothing, so a flood from a shared address does not
  // also spend the allowance of each player behind it. Before "connected" the connection
  // has no account to draw on (an empty key is never limited).
  const Clock::time_point now = Clock::now();
  static const std::string none;
  const std::string& account = c.state == State::Connected ? c.uid : none;
  const std::string& address = peer->Address();
  if (c.bucket.WaitSeconds(now) > 0)
    return "too many requests on this connection; " + PerSecond(requestsPerSecond);
  if (byAccount.WaitSeconds(account, now) > 0) {
    return "too many requests from this player's connections; " + PerSecond(requestsPerSecond) +
           " together";
  }
  if (byAddress.WaitSeconds(address, now) > 0)
    return "too many requests from this address; " + PerSecond(requestsPerSecondPerAddress);
  // The looks above and the draws here use the same `now`, so both judge the same moment.
  c.bucket.Allow(now);
  byAccount.Allow(account, now);
  byAddress.Allow(address, now);
  return std::nullopt;
}

// Called without the mutex. It marks the connection and hands the token to the pool; the answer to
// the client comes later, from Authenticate or Admit.
void ChatService::HandleConnect(const Peer& peer, const nlohmann::json& message) {
  // A name the client claims ("userId") is ignored: the account decides who this is.
  if (!IsStringField(message, "token") || message["token"].get_ref<const std::string&>().empty()) {
    Refuse(peer, "Unauthorized", "\"connect\" needs the \"token\" of a cloud sign-in");
    peer->Close();
    return;
  }
  {
    std::lock_guard lock(mutex);
    // Looked up afresh, because the connection may have closed since OnMessage let go of the lock.
    const auto found = connections.find(peer.get());
    if (stopping || found == connections.end())
      return;
    found->second.state = State::Authenticating;
    // The hash AuthService keys the session by, known before the lookup so that a sign-out
    // during it finds this connection; Admit sets it again from the lookup's answer.
    found->second.tokenHash = Secrets::Sha256Hex(message["token"].get_ref<const std::string&>());
  }
  // The store lookups run off the I/O threads so a slow database never stalls sockets.
  boost::asio::post(lookups, [this, peer, token = message["token"].get<std::string>()] {
    Authenticate(peer, token);
  });
}

// Runs on the lookup pool without the mutex, since Identify and the store may block. A refusal
// sends its reason and closes the socket but leaves the table entry to OnClose.
void ChatService::Authenticate(const Peer& peer, const std::string& token) {
  Caller caller;
  std::string userName;
  try {
    caller = auth.Identify("Bearer " + token);
    // Identify also accepts the admin credential, but that has no uid and so no user name to chat
    // under.
    if (!caller.SignedIn()) {
      Refuse(peer, "Unauthorized", "chat needs a player's sign-in");
      peer->Close();
      return;
    }
    std::string error;
    const std::optional<TreePath> path =
        TreePath::Parse("users/" + caller.uid + "/username", error);
    // A path that does not parse is treated like a missing name and ends in the same refusal.
    const std::optional<nlohmann::json> name = path ? store.Read(*path) : std::nullopt;
    if (!name || !name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().size() > maxUserNameBytes) {
      Refuse(peer, "NoUserName", "this account has no user name to chat under");
      peer->Close();
      return;
    }
    userName = name->get<std::string>();
    // Names written before they were bound to one account may be shared; only the holder
    // chats under one, or another account could read its private messages.
    if (store.UserNameHolder(userName) != caller.uid) {
      Refuse(peer, "UserNameTaken",
             "another player holds this user name; choose another in your profile");
      peer->Close();
      return;
    }
  } catch (const ApiError& e) {
    Refuse(peer, "Unauthorized", e.what());
    peer->Close();
    return;
  } catch (const StoreError& e) {
    // The store's own error text goes to the log; the client gets a general message.
    Logger::Log("error", "chat_lookup_failed", {{"error", e.what()}, {"remote", peer->Address()}});
    Refuse(peer, "Unavailable", "the account could not be read; try again");
    peer->Close();
    return;
  }
  Admit(peer, caller, userName);
}

// Second half of "connect", back under the mutex. A sign-out during the lookup has either removed
// the entry by now, so the test below stops here, or finds the connection by its token hash once
// this is done.
void ChatService::Admit(const Peer& peer, const Caller& caller, const std::string& userName) {
  std::lock_guard lock(mutex);
  const auto found = connections.find(peer.get());
  if (stopping || found == connections.end())
    return;  // gone while it was looked up (closed, or its session signed out)
  const std::string& uid = caller.uid;
  std::string nameKey = TextRules::FoldCase(userName);
  // `[]` creates an empty set for a name not yet in use, so the refusal below has to remove it
  // again.
  std::set<const WebSocketPeer*>& same = peersByName[nameKey];
  // Counts by uid and not by the size of the set, as connections of different accounts may share a
  // folded name. `at` finds each one because Forget takes a connection out of both tables
  // together.
  const std::size_t ofPlayer =
      static_cast<std::size_t>(std::count_if(same.begin(), same.end(), [&](const WebSocketPeer* p) {
        return connections.at(p).uid == uid;
      }));
  if (ofPlayer >= maxConnectionsPerPlayer) {
    if (same.empty())
      peersByName.erase(nameKey);
    metrics.Increment("quarzel_chat_refusals_total", "cause=\"TooManyConnections\"");
    peer->Send(Refusal("TooManyConnections", "this player has too many chat connections open"));
    peer->Close();
    return;
  }
  Connection& c = found->second;
  c.state = State::Connected;
  c.uid = uid;
  c.userName = userName;
  // Kept with the connection so that Forget finds the right set later. The move comes after the
  // refusal above, which still needs the key.
  c.nameKey = std::move(nameKey);
  c.tokenHash = caller.tokenHash;
  same.insert(peer.get());
  // Balanced by the -1 in Forget, which applies to Connected entries only.
  metrics.AddGauge("quarzel_chat_connections", "", 1);
  peer->Send(DumpJson({{"op", "connected"}, {"userName", userName}}));
}

// On nullopt the client has already been told why, so callers simply return. ChannelOf works the
// same way.
std::optional<std::string> ChatService::MessageText(const Peer& peer,
                                                    const nlohmann::json& message) {
  if (!IsStringField(message, "message")) {
    Refuse(peer, "BadMessage", "\"message\" must be a string");
    return std::nullopt;
  }
  const std::string& text = message["message"].get_ref<const std::string&>();
  if (text.empty()) {
    Refuse(peer, "EmptyMessage", "there is nothing to send");
    return std::nullopt;
  }
  if (CountChars(text) > maxMessageChars) {
    Refuse(peer, "MessageTooLong",
           "a message holds at most " + std::to_string(maxMessageChars) + " characters");
    return std::nullopt;
  }
  // A chat line is one line: a new line, a control or a direction override in it could
  // make it look like several lines, or like another player's.
  if (const std::optional<char32_t> c = TextRules::FindDisallowed(text)) {
    Refuse(peer, "ForbiddenCharacter",
           "messages cannot hold " + TextRules::CodePointName(*c) +
               " (control characters, new lines and text-direction overrides are refused)");
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> ChatService::ChannelOf(const Peer& peer, const nlohmann::json& message) {
  if (!IsStringField(message, "channel") || !IsValidChannel(message["channel"])) {
    Refuse(peer, "InvalidChannel", "a channel name is 1 to 64 letters, digits, '-' or '_'");
    return std::nullopt;
  }
  return message["channel"].get<std::string>();
}

void ChatService::HandleSubscribe(const Peer& peer, Connection& c, const nlohmann::json& message) {
  const std::optional<std::string> named = ChannelOf(peer, message);
  if (!named)
    return;
  const std::string& channel = *named;
  // A repeated subscribe skips the limit and is confirmed again, so a client already at the limit
  // can repeat one it has.
  if (!c.channels.count(channel)) {
    if (c.channels.size() >= maxChannelsPerConnection) {
      Refuse(
          peer, "TooManyChannels",
          "a connection follows at most " + std::to_string(maxChannelsPerConnection) + " channels");
      return;
    }
    c.channels.insert(channel);
    // The connection's own list and the channel's member set change together: publishing checks
    // the first and delivers by the second.
    channelMembers[channel].insert(peer.get());
  }
  peer->Send(DumpJson({{"op", "subscribed"}, {"channel", channel}}));
}

void ChatService::HandleUnsubscribe(const Peer& peer, Connection& c,
                                    const nlohmann::json& message) {
  const std::optional<std::string> named = ChannelOf(peer, message);
  if (!named)
    return;
  const std::string& channel = *named;
  // A non-zero erase means the connection was a member, so the channel's set exists and `members`
  // needs no check. Unsubscribing from a channel not followed is confirmed as well.
  if (c.channels.erase(channel) != 0) {
    auto members = channelMembers.find(channel);
    members->second.erase(peer.get());
    // Empty sets are removed, so the table does not grow with channel names that are no longer
    // followed.
    if (members->second.empty())
      channelMembers.erase(members);
  }
  peer->Send(DumpJson({{"op", "unsubscribed"}, {"channel", channel}}));
}

void ChatService::HandlePublish(const Peer& peer, Connection& c, const nlohmann::json& message) {
  const std::optional<std::string> named = ChannelOf(peer, message);
  if (!named)
    return;
  const std::string& channel = *named;
  if (!c.channels.count(channel)) {
    Refuse(peer, "NotSubscribed", "subscribe to \"" + channel + "\" before publishing to it");
    return;
  }
  const std::optional<std::string> text = MessageText(peer, message);
  if (!text)
    return;
  // Built once for all receivers. `senders` and `messages` are arrays of one element here, paired
  // by position.
  const std::string delivery = DumpJson({{"op", "channelMessages"},
                                         {"channel", channel},
                                         {"senders", {c.userName}},
                                         {"messages", {*text}}});
  // Sent under the lock, so every subscriber sees one order of the channel's messages.
  for (const WebSocketPeer* member : channelMembers[channel]) {
    if (auto target = connections.at(member).peer.lock())
      target->Send(delivery);
  }
  metrics.Increment("quarzel_chat_messages_total", "kind=\"public\"");
}

void ChatService::HandlePrivate(const Peer& peer, Connection& c, const nlohmann::json& message) {
  if (!IsStringField(message, "to") || message["to"].get_ref<const std::string&>().empty() ||
      message["to"].get_ref<const std::string&>().size() > maxUserNameBytes) {
    Refuse(peer, "InvalidUserName", "\"to\" is a user name of 1 to 64 bytes");
    return;
  }
  const std::string to = message["to"];
  const std::optional<std::string> text = MessageText(peer, message);
  if (!text)
    return;
  nlohmann::json delivery = {{"op", "privateMessage"},
                             {"sender", c.userName},
                             {"message", *text},
                             {"channel", c.userName + ":" + to}};
  // Written out before `delivered` is added, so the addressee does not see the count.
  const std::string forAddressee = DumpJson(delivery);
  int delivered = 0;
  // `find` and not `[]`, so writing to a name nobody is connected under adds no entry; the sender
  // then gets its copy with `delivered` 0.
  const auto addressees = peersByName.find(TextRules::FoldCase(to));
  if (addressees != peersByName.end()) {
    for (const WebSocketPeer* target : addressees->second) {
      // Matters when players write to themselves: with three connections open, the sending one is
      // skipped here, the other two get the message, and `delivered` is 2.
      if (target == peer.get())
        continue;  // the sender's own copy follows
      if (auto p = connections.at(target).peer.lock()) {
        p->Send(forAddressee);
        ++delivered;
      }
    }
  }
  // The sender's copy says how many of the addressee's connections it reached; names are
  // matched without regard to letter case, and `channel` keeps `to` as it was written.
  delivery["delivered"] = delivered;
  peer->Send(DumpJson(delivery));
  metrics.Increment("quarzel_chat_messages_total", "kind=\"private\"");
}

// Takes a connection out of the three tables. The caller holds the mutex. A second call for the
// same peer does nothing, so the server's own closes and OnClose may both end here.
void ChatService::Forget(const WebSocketPeer* raw) {
  const auto found = connections.find(raw);
  if (found == connections.end())
    return;
  Connection& c = found->second;
  for (const std::string& channel : c.channels) {
    auto members = channelMembers.find(channel);
    if (members == channelMembers.end())
      continue;
    members->second.erase(raw);
    if (members->second.empty())
      channelMembers.erase(members);
  }
  // Only Admit enters a connection under its name and raises the gauge, so one that never got that
  // far has neither to undo.
  if (c.state == State::Connected) {
    auto named = peersByName.find(c.nameKey);
    if (named != peersByName.end()) {
      named->second.erase(raw);
      if (named->second.empty())
        peersByName.erase(named);
    }
    metrics.AddGauge("quarzel_chat_connections", "", -1);
  }
  // Comes last, since `c` and its channel list live inside the entry. References to the connection
  // that callers still hold end here.
  connections.erase(found);
}

void ChatService::EndSession(const std::string& tokenHash) {
  // Runs under AuthService's listener lock: only the chat mutex is taken here, and nothing
  // holding the chat mutex calls into AuthService.
  if (tokenHash.empty())
    return;
  std::lock_guard lock(mutex);
  std::vector<const WebSocketPeer*> ended;
  // Collected first because Forget erases from the table being walked. Connections still being
  // looked up match too, as HandleConnect stores their hash; those that never sent "connect" have
  // an empty hash, which is why an empty `tokenHash` is turned away above.
  for (const auto& [raw, c] : connections) {
    if (c.tokenHash == tokenHash)
      ended.push_back(raw);
  }
  for (const WebSocketPeer* raw : ended) {
    if (auto peer = connections.at(raw).peer.lock()) {
      peer->Send(R"({"op":"disconnected","cause":"SignedOut"})");
      peer->Close();
    }
    Forget(raw);
  }
}

void ChatService::OnClose(const Peer& peer) {
  std::lock_guard lock(mutex);
  Forget(peer.get());
}

void ChatService::OnShutdown() {
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so OnOpen, HandleConnect and Admit see it and neither add nor admit a
    // connection from here on.
    stopping = true;
    for (auto& [raw, c] : connections) {
      if (auto peer = c.peer.lock()) {
        peer->Send(R"({"op":"disconnected","cause":"ServerShutdown"})");
        peer->Close();
      }
    }
    // A separate loop taking the first entry each time, because Forget erases what a range loop
    // would be standing on.
    while (!connections.empty())
      Forget(connections.begin()->first);
  }
  // Lookups still running must finish before the store closes.
  lookups.join();
}

}  // namespace quarzel::server
