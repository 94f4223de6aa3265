#include "server/rooms/room_service.h"

#include <algorithm>
#include <chrono>

#include "server/auth/secrets.h"
#include "server/core/json_text.h"

namespace quarzel::server {
namespace {

std::int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The value of `key` in a query string such as "region=eu&x=1", without decoding: region
// tokens are plain letters and digits.
std::string QueryValue(const std::string& query, const std::string& key) {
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

}  // namespace

RoomService::RoomService(std::vector<std::string> regions, Metrics& metrics)
    : regions(std::move(regions)), metrics(metrics) {
  handlers = {{"connect", &RoomService::HandleConnect},
              {"ping", &RoomService::HandlePing},
              {"regions", &RoomService::HandleRegions},
              {"disconnect", &RoomService::HandleDisconnect}};
}

bool RoomService::KnownRegion(const std::string& region) const {
  return std::find(regions.begin(), regions.end(), region) != regions.end();
}

void RoomService::Error(const std::shared_ptr<WebSocketPeer>& peer, const std::string& code,
                        const std::string& text) {
  peer->Send(DumpJson({{"op", "error"}, {"code", code}, {"message", text}}));
}

void RoomService::OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) {
  {
    std::lock_guard lock(mutex);
    connections[peer.get()] = Connection{peer, Secrets::RandomHex(8), ""};
  }
  const std::string region = QueryValue(query, "region");
  if (!region.empty())
    Connect(peer, region);
}

void RoomService::Connect(const std::shared_ptr<WebSocketPeer>& peer, const std::string& region) {
  if (!KnownRegion(region)) {
    Error(peer, "UnknownRegion", "unknown region \"" + CutUtf8(region, 32) + "\"");
    return;
  }
  std::string id;
  {
    std::lock_guard lock(mutex);
    Connection& connection = connections[peer.get()];
    if (!connection.region.empty()) {
      Error(peer, "AlreadyConnected", "already connected to region \"" + connection.region + "\"");
      return;
    }
    connection.region = region;
    id = connection.id;
  }
  metrics.AddGauge("quarzel_room_connections", "region=\"" + region + "\"", 1);
  peer->Send(DumpJson(
      {{"op", "connected"}, {"region", region}, {"connectionId", id}, {"serverTime", NowMillis()}}));
}

void RoomService::OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) {
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("op") ||
      !message["op"].is_string()) {
    Error(peer, "BadMessage", "expected a JSON object with a string \"op\"");
    return;
  }
  const std::string op = message["op"];
  const auto handler = handlers.find(op);
  if (handler == handlers.end()) {
    Error(peer, "UnknownOperation", "unknown op \"" + CutUtf8(op, 64) + "\"");
    return;
  }
  if (op != "connect" && op != "regions") {
    std::lock_guard lock(mutex);
    if (connections[peer.get()].region.empty()) {
      Error(peer, "NotConnected", "send {\"op\":\"connect\",\"region\":…} first");
      return;
    }
  }
  (this->*(handler->second))(peer, message);
}

void RoomService::HandleConnect(const std::shared_ptr<WebSocketPeer>& peer,
                                const nlohmann::json& message) {
  if (!message.contains("region") || !message["region"].is_string()) {
    Error(peer, "BadMessage", "\"connect\" needs a string \"region\"");
    return;
  }
  Connect(peer, message["region"]);
}

void RoomService::HandlePing(const std::shared_ptr<WebSocketPeer>& peer,
                             const nlohmann::json& message) {
  nlohmann::json pong = {{"op", "pong"}, {"serverTime", NowMillis()}};
  // The client's own stamp comes back untouched so it can work out the round trip.
  for (const char* key : {"id", "sent"}) {
    if (message.contains(key)) {
      if (!message[key].is_number()) {
        Error(peer, "BadMessage", std::string("\"") + key + "\" must be a number");
        return;
      }
      pong[key] = message[key];
    }
  }
  peer->Send(DumpJson(pong));
}

void RoomService::HandleRegions(const std::shared_ptr<WebSocketPeer>& peer, const nlohmann::json&) {
  peer->Send(DumpJson({{"op", "regions"}, {"regions", regions}}));
}

void RoomService::HandleDisconnect(const std::shared_ptr<WebSocketPeer>& peer,
                                   const nlohmann::json&) {
  std::string region;
  {
    std::lock_guard lock(mutex);
    region = connections[peer.get()].region;
    connections[peer.get()].region.clear();
  }
  metrics.AddGauge("quarzel_room_connections", "region=\"" + region + "\"", -1);
  peer->Send(R"({"op":"disconnected","cause":"ClientRequest"})");
  peer->Close();
}

void RoomService::OnClose(const std::shared_ptr<WebSocketPeer>& peer) {
  std::string region;
  {
    std::lock_guard lock(mutex);
    const auto it = connections.find(peer.get());
    if (it == connections.end())
      return;
    region = it->second.region;
    connections.erase(it);
  }
  if (!region.empty())
    metrics.AddGauge("quarzel_room_connections", "region=\"" + region + "\"", -1);
}

void RoomService::OnShutdown() {
  std::lock_guard lock(mutex);
  for (auto& [raw, connection] : connections) {
    if (auto peer = connection.peer.lock()) {
      peer->Send(R"({"op":"disconnected","cause":"ServerShutdown"})");
      peer->Close();
    }
    if (!connection.region.empty()) {
      metrics.AddGauge("quarzel_room_connections", "region=\"" + connection.region + "\"", -1);
    }
  }
  connections.clear();
}

std::map<std::string, int> RoomService::CountByRegion() {
  std::lock_guard lock(mutex);
  std::map<std::string, int> counts;
  for (const auto& [raw, connection] : connections) {
    if (!connection.region.empty())
      ++counts[connection.region];
  }
  return counts;
}

}  // namespace quarzel::server
