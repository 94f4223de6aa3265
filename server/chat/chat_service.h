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
#include "server/core/keyed_rate_limiter.h"
#include "server/core/metrics.h"
#include "server/core/rate_limiter.h"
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
  // Every request draws on its connection's bucket of this many, refilled at this rate, and
  // once connected on its account's bucket of the same size, which every connection of the
  // player shares and which outlives them, so reconnecting refills nothing.
  static constexpr double burstRequests = 10;
  static constexpr double requestsPerSecond = 2;
  // And on the bucket of the address it comes from, kept across connections as well. More
  // generous: many players may share one address behind a carrier's NAT.
  static constexpr double burstRequestsPerAddress = 60;
  static constexpr double requestsPerSecondPerAddress = 20;
  // Accounts and addresses whose buckets are remembered; the least recently used go first.
  static constexpr std::size_t maxLimitedKeys = 50000;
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
    std::string nameKey;  // TextRules::FoldCase(userName): how private messages find it
    // Of the session it connects with: set before the lookup, so that a sign-out while the
    // token is being checked ends this connection too.
    std::string tokenHash;
    std::set<std::string> channels;
    RateLimiter bucket{requestsPerSecond, burstRequests};
    int rateRefusals = 0;
  };
  using Peer = std::shared_ptr<WebSocketPeer>;

  void HandleConnect(const Peer& peer, const nlohmann::json& message);
  // On the lookup pool: checks the token and reads the name, then admits or refuses.
  void Authenticate(const Peer& peer, const std::string& token);
  void Admit(const Peer& peer, const Caller& caller, const std::string& userName);
  // On the signing-out thread: ends every connection of the session.
  void EndSession(const std::string& tokenHash);
  // Caller holds the mutex for these.
  void HandleSubscribe(const Peer& peer, Connection& c, const nlohmann::json& message);
  void HandleUnsubscribe(const Peer& peer, Connection& c, const nlohmann::json& message);
  void HandlePublish(const Peer& peer, Connection& c, const nlohmann::json& message);
  void HandlePrivate(const Peer& peer, Connection& c, const nlohmann::json& message);
  // Takes a token from every bucket the request draws on, or from none; nullopt when all
  // had one, else the refusal's text.
  std::optional<std::string> TakeTokens(const Peer& peer, Connection& c);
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
  // By the folded user name.
  std::map<std::string, std::set<const WebSocketPeer*>> peersByName;
  KeyedRateLimiter byAccount{requestsPerSecond, burstRequests, maxLimitedKeys};
  KeyedRateLimiter byAddress{requestsPerSecondPerAddress, burstRequestsPerAddress, maxLimitedKeys};
  // Last, so the listener is gone before anything it touches.
  std::unique_ptr<AuthService::Subscription> signOuts;
};

}  // namespace quarzel::server
