/*
 * Delivers push messages to connected devices by topic. A connection first registers and gets a
 * token, then subscribes to topics; SendToTopic checks a message, collects the subscribed peers
 * and sends each the same text. Three maps under one mutex carry the state: open peers, the token
 * of each registered peer, and the device behind each token. They must change together, and the
 * device gauge with them. Peers are held weakly, so the hub keeps no closed connection alive.
 */
#include "server/push/push_hub.h"

#include <vector>

#include "server/auth/secrets.h"
#include "server/core/api_error.h"
#include "server/core/json_text.h"

namespace quarzel::server {
namespace {

// Upper-case digits are refused, so a token has a single spelling and can serve as a map key as it
// stands.
bool IsDeviceToken(const std::string& token) {
  if (token.size() != 64)
    return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

}  // namespace

PushHub::PushHub(Metrics& metrics) : metrics(metrics) {}

// The name after the prefix needs at least one character and at most maxTopicNameBytes: "/topics/"
// alone is 8 bytes and fails, "/topics/a" is 9 and passes. A further slash is refused, and a
// percent sign is an ordinary character that is not decoded.
bool PushHub::IsValidTopic(const std::string& topic) {
  static const std::string prefix = "/topics/";
  if (topic.size() <= prefix.size() || topic.size() > prefix.size() + maxTopicNameBytes ||
      topic.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < topic.size(); ++i) {
    const char c = topic[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == '~' || c == '%';
    if (!ok)
      return false;
  }
  return true;
}

void PushHub::Reply(const std::shared_ptr<WebSocketPeer>& peer, const nlohmann::json& message) {
  peer->Send(DumpJson(message));
}

void PushHub::Error(const std::shared_ptr<WebSocketPeer>& peer, const std::string& code,
                    const std::string& text) {
  Reply(peer, {{"op", "error"}, {"code", code}, {"message", text}});
}

void PushHub::OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string&) {
  std::lock_guard lock(mutex);
  peers[peer.get()] = peer;
}

void PushHub::OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) {
  // Malformed JSON comes back as a discarded value, so bad input is answered with an error
  // message. Parsing is done before the lock is taken, so a long text holds up no other peer.
  const nlohmann::json message = ParseJsonText(text);
  if (message.is_discarded() || !message.is_object() || !message.contains("op") ||
      !message["op"].is_string()) {
    Error(peer, "BadMessage", "expected a JSON object with a string \"op\"");
    return;
  }
  const std::string op = message["op"];
  std::lock_guard lock(mutex);
  if (op == "register") {
    std::string token;
    if (message.contains("token")) {
      if (!message["token"].is_string() || !IsDeviceToken(message["token"])) {
        Error(peer, "InvalidToken", "a device token is 64 lower-case hex digits");
        return;
      }
      token = message["token"];
    }
    // One token per connection: a second would leave the first device in the map with no entry in
    // tokenOfPeer leading to it.
    if (tokenOfPeer.count(peer.get())) {
      Error(peer, "AlreadyRegistered", "this connection already has a device token");
      return;
    }
    // Only a token that would add a device is held to the limit. When the hub is full, a client
    // can still take over a token that is already in the map.
    if (token.empty() || !devices.count(token)) {
      if (devices.size() >= maxDevices) {
        Error(peer, "Full", "too many devices registered; try later");
        return;
      }
      if (token.empty())
        token = Secrets::RandomHex(32);
    }
    // For a known token this leaves the device as it is, so the new connection inherits its
    // topics, and the gauge rises only for a device really added.
    const auto [entry, added] = devices.try_emplace(token);
    if (added)
      metrics.AddGauge("quarzel_push_devices", "", 1);
    Device& device = entry->second;
    if (auto previous = device.peer.lock()) {
      // The old connection loses its token before it is closed. Its OnClose then finds no entry
      // and returns early; otherwise it would erase the device the new connection has just taken
      // over.
      tokenOfPeer.erase(previous.get());
      previous->Close();
    }
    device.peer = peer;
    tokenOfPeer[peer.get()] = token;
    Reply(peer, {{"op", "token"}, {"token", token}});
    return;
  }
  // Every operation except register needs a token, so an unknown op from an unregistered peer is
  // answered with NotRegistered.
  const auto registered = tokenOfPeer.find(peer.get());
  if (registered == tokenOfPeer.end()) {
    Error(peer, "NotRegistered", "send {\"op\":\"register\"} first");
    return;
  }
  if (op == "subscribe" || op == "unsubscribe") {
    if (!message.contains("topic") || !message["topic"].is_string() ||
        !IsValidTopic(message["topic"])) {
      Error(peer, "InvalidTopic", "a topic looks like \"/topics/Name\"");
      return;
    }
    const std::string topic = message["topic"];
    Device& device = devices[registered->second];
    if (op == "subscribe") {
      // A device at the limit may still repeat a subscription it has, since that adds nothing.
      if (device.topics.size() >= maxTopicsPerDevice && !device.topics.count(topic)) {
        Error(peer, "TooManyTopics",
              "a device may follow at most " + std::to_string(maxTopicsPerDevice) + " topics");
        return;
      }
      device.topics.insert(topic);
      Reply(peer, {{"op", "subscribed"}, {"topic", topic}});
    } else {
      // Leaving a topic the device never followed is confirmed like any other.
      device.topics.erase(topic);
      Reply(peer, {{"op", "unsubscribed"}, {"topic", topic}});
    }
    return;
  }
  Error(peer, "UnknownOperation", "unknown op \"" + CutUtf8(op, 64) + "\"");
}

// The device goes with its connection, topics included, so a client that comes back later with the
// same token has to subscribe again.
void PushHub::OnClose(const std::shared_ptr<WebSocketPeer>& peer) {
  std::lock_guard lock(mutex);
  peers.erase(peer.get());
  const auto it = tokenOfPeer.find(peer.get());
  if (it == tokenOfPeer.end())
    return;
  if (devices.erase(it->second) > 0)
    metrics.AddGauge("quarzel_push_devices", "", -1);
  tokenOfPeer.erase(it);
}

void PushHub::OnShutdown() {
  std::lock_guard lock(mutex);
  for (auto& [raw, weak] : peers) {
    if (auto peer = weak.lock())
      peer->Close();
  }
  peers.clear();
  tokenOfPeer.clear();
  // Lowers the gauge by the devices still present, so it must come before the clear. An OnClose
  // that follows finds no token and does not count its device a second time.
  metrics.AddGauge("quarzel_push_devices", "", -static_cast<double>(devices.size()));
  devices.clear();
}

// Every check that can refuse the message throws before a peer is chosen, so a refused message
// reaches nobody. Returns the message id and the number of peers it was sent to, which may be 0.
std::pair<std::string, int> PushHub::SendToTopic(const nlohmann::json& message) {
  if (!message.is_object() || !message.contains("topic") || !message["topic"].is_string() ||
      !IsValidTopic(message["topic"])) {
    throw ApiError(400, "InvalidTopic", "\"topic\" must look like \"/topics/Name\"");
  }
  // Stays an empty object when the caller gives none, so a delivery has both "notification" and
  // "data" in every case.
  nlohmann::json notification = nlohmann::json::object();
  if (message.contains("notification")) {
    const nlohmann::json& n = message["notification"];
    if (!n.is_object())
      throw ApiError(400, "InvalidNotification", "\"notification\" must be an object");
    for (const auto& [key, value] : n.items()) {
      if ((key != "title" && key != "body") || !value.is_string()) {
        throw ApiError(400, "InvalidNotification",
                       "\"notification\" holds only the strings \"title\" and \"body\"");
      }
      notification[key] = value;
    }
  }
  nlohmann::json data = nlohmann::json::object();
  if (message.contains("data")) {
    const nlohmann::json& d = message["data"];
    if (!d.is_object())
      throw ApiError(400, "InvalidData", "\"data\" must be an object of strings");
    for (const auto& [key, value] : d.items()) {
      if (!value.is_string())
        throw ApiError(400, "InvalidData", "every \"data\" value must be a string");
      data[key] = value;
    }
  }
  const std::string topic = message["topic"];
  const std::string id = Secrets::RandomHex(12);
  const nlohmann::json delivery = {{"op", "message"},
                                   {"messageId", id},
                                   {"from", topic},
                                   {"notification", notification},
                                   {"data", data}};
  const std::string text = DumpJson(delivery);
  // Measures the finished delivery, so the id, the topic and the JSON punctuation count toward the
  // limit too.
  if (text.size() > maxPayloadBytes) {
    throw ApiError(413, "TooLarge", "a push message may hold at most 4096 bytes");
  }
  // Peers are gathered under the lock and sent to after it is released, so a large topic does not
  // hold up registrations. The shared pointers keep each peer alive in between.
  std::vector<std::shared_ptr<WebSocketPeer>> targets;
  {
    std::lock_guard lock(mutex);
    for (auto& [token, device] : devices) {
      if (!device.topics.count(topic))
        continue;
      if (auto peer = device.peer.lock(); peer && tokenOfPeer.count(peer.get())) {
        targets.push_back(peer);
      }
    }
  }
  for (const auto& peer : targets)
    peer->Send(text);
  metrics.Increment("quarzel_push_delivered_total", "", static_cast<double>(targets.size()));
  return {id, static_cast<int>(targets.size())};
}

}  // namespace quarzel::server
