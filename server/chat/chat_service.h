#pragma once

#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "server/auth/auth_service.h"
#include "server/core/metrics.h"
#include "server/http/web_socket_service.h"
#include "server/storage/store.h"

namespace quarzel::server {

// Public channels and private messages between signed-in players. A connection presents
// its cloud session token; the name it chats under is the one stored in its account's
// record, never one the client sends. Messages go to whoever is connected at that moment.
class ChatService : public WebSocketService {
 public:
  static constexpr std::size_t maxMessageChars = 500;
  static constexpr std::size_t maxChannelNameBytes = 64;
  static constexpr std::size_t maxUserNameBytes = 64;
  static constexpr std::size_t maxChannelsPerConnection = 8;
  static constexpr std::size_t maxConnections = 10000;
  static constexpr std::size_t maxConnectionsPerPlayer = 8;
  // Every request draws on a bucket of this many, refilled at this rate.
  static constexpr double burstRequests = 10;
  static constexpr double requestsPerSecond = 2;
  // This many refusals for rate in a row end the connection.
  static constexpr int floodRefusals = 20;

  using Clock = std::chrono::steady_clock;

  ChatService(AuthService& auth, Store& store, Metrics& metrics);
  ~ChatService() override;

  std::string Name() const override { return "chat"; }
  void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) override;
  void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) override;
  void OnClose(const std::shared_ptr<WebSocketPeer>& peer) override;
  void OnShutdown() override;

  static bool IsValidChannel(const std::string& channel);
  // Characters (code points) of valid UTF-8 text.
  static std::size_t CountChars(const std::string& text);

 private:
  enum class State { Open, Authenticating, Connected };
  struct Connection {
    std::weak_ptr<WebSocketPeer> peer;
    State state = State::Open;
    std::string uid;
    std::string userName;
    std::set<std::string> channels;
    double tokens = burstRequests;
    Clock::time_point refilled = Clock::now();
    int rateRefusals = 0;
  };
  using Peer = std::shared_ptr<WebSocketPeer>;

  void HandleConnect(const Peer& peer, const nlohmann::json& message);
  // On the lookup pool: checks the token and reads the name, then admits or refuses.
  void Authenticate(const Peer& peer, const std::string& token);
  void Admit(const Peer& peer, const std::string& uid, const std::string& userName);
  // Caller holds the mutex for these.
  void HandleSubscribe(const Peer& peer, Connection& c, const nlohmann::json& message);
  void HandleUnsubscribe(const Peer& peer, Connection& c, const nlohmann::json& message);
  void HandlePublish(const Peer& peer, Connection& c, const nlohmann::json& message);
  void HandlePrivate(const Peer& peer, Connection& c, const nlohmann::json& message);
  bool TakeToken(Connection& c);
  void Forget(const WebSocketPeer* raw);

  void Refuse(const Peer& peer, const std::string& code, const std::string& text);
  // The channel named in `message`, or nullopt with the refusal sent.
  std::optional<std::string> ChannelOf(const Peer& peer, const nlohmann::json& message);
  // The message text of `message`, or nullopt with the refusal sent.
  std::optional<std::string> MessageText(const Peer& peer, const nlohmann::json& message);

  AuthService& auth;
  Store& store;
  Metrics& metrics;
  boost::asio::thread_pool lookups{2};
  std::mutex mutex;
  bool stopping = false;
  std::map<const WebSocketPeer*, Connection> connections;
  std::map<std::string, std::set<const WebSocketPeer*>> channelMembers;
  std::map<std::string, std::set<const WebSocketPeer*>> peersByName;
};

}  // namespace quarzel::server
