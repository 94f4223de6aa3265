#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/core/metrics.h"
#include "server/core/server_config.h"
#include "server/http/connection_limits.h"
#include "server/http/request_handler.h"
#include "server/http/web_socket_service.h"

namespace quarzel::server {

class WebSocketRegistry;

// HTTP and WebSocket on one port. Network I/O runs on I/O threads, each with an event loop
// of its own that serves the connections handed to it, so that a request never changes
// threads on its way in and out. A read the store serves without blocking is answered
// there; every other request on a worker pool, so a slow store or a password hash never
// stalls the sockets.
class HttpServer {
 public:
  HttpServer(const ServerConfig& config, RequestHandler& handler, Metrics& metrics);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves WebSocket upgrades of `path` (for example "/rooms") with `service`.
  void AddWebSocketService(const std::string& path, WebSocketService& service);
  // Binds and starts the threads; throws std::runtime_error when the port cannot be bound.
  void Start();
  std::uint16_t Port() const { return boundPort; }
  // Stops accepting, tells WebSocket services, waits for in-flight requests (up to the
  // grace period), then stops every thread. Safe to call more than once.
  void Stop();

  // Used by sessions.
  bool BeginRequest();
  void EndRequest();
  bool Stopping() const { return stopping; }
  // Requests begun and not yet answered.
  int InFlight();
  bool LogRequests() const { return config.logRequests; }
  RequestHandler& Handler() { return handler; }
  Metrics& MetricsRegistry() { return metrics; }
  WebSocketService* FindWebSocketService(const std::string& path);
  // The WebSockets opened with a session token, by its hash.
  const std::shared_ptr<WebSocketRegistry>& WebSockets() const { return webSockets; }
  // That session signed out: each WebSocket it opened is told to its service and ends.
  void EndWebSocketsOf(const std::string& tokenHash);
  boost::asio::thread_pool& Workers() { return *workers; }
  boost::asio::thread_pool& SlowWorkers() { return *slowWorkers; }
  boost::asio::thread_pool& ScanWorkers() { return *scanWorkers; }
  const ServerConfig& Config() const { return config; }
  // A place on the slow lane's queue; false when it is full.
  bool EnterSlowLane();
  void LeaveSlowLane();
  // A place among the streamed answers (running or queued); false when they are full.
  bool EnterScanLane();
  void LeaveScanLane();
  // Set when the shutdown grace period is over: streams still going are cut short.
  bool AbandonStreams() const { return abandonStreams; }
  // The caps in force (the overall one may be lowered to fit the descriptor limit).
  std::size_t MaxConnections() const { return maxConnections; }
  std::size_t OpenConnections() const { return limits->Open(); }

 private:
  void Accept();
  void OnAccepted(boost::asio::ip::tcp::socket socket, RequestHandler::LoopPart* part);
  void PauseAccepting(const boost::system::error_code& ec);
  void Refuse(boost::asio::ip::tcp::socket socket);

  const ServerConfig& config;
  RequestHandler& handler;
  Metrics& metrics;
  // Before the event loops: refusals still queued in them at their end count down into this.
  std::atomic<int> refusing{0};
  // One per I/O thread; the first also runs the acceptor.
  std::vector<std::unique_ptr<boost::asio::io_context>> loops;
  // Keep the I/O threads alive while a request waits on a worker with no socket operation
  // pending (after the acceptor has closed, nothing else would).
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> ioWork;
  std::size_t nextLoop = 0;  // the loop of the next connection; used on the acceptor's loop
  // The handler's part of each loop, by the loop's index; goes before the loops do.
  std::vector<std::unique_ptr<RequestHandler::LoopPart>> loopParts;
  std::unique_ptr<boost::asio::thread_pool> workers;
  std::unique_ptr<boost::asio::thread_pool> slowWorkers;
  std::unique_ptr<boost::asio::thread_pool> scanWorkers;
  std::atomic<int> slowQueued{0};
  std::atomic<int> scansQueued{0};
  std::atomic<bool> abandonStreams{false};
  std::size_t maxConnections;
  std::shared_ptr<ConnectionLimits> limits;
  // Shared with the sessions, which may outlive the server's own members at its end.
  std::shared_ptr<WebSocketRegistry> webSockets;
  boost::asio::ip::tcp::acceptor acceptor;
  boost::asio::steady_timer acceptPause;
  std::chrono::milliseconds acceptBackoff{0};
  std::vector<std::thread> ioThreads;
  std::map<std::string, WebSocketService*> webSocketServices;
  std::uint16_t boundPort = 0;
  std::atomic<bool> stopping{false};
  bool stopped = false;
  std::mutex stopMutex;
  std::mutex inFlightMutex;
  std::condition_variable inFlightDone;
  int inFlight = 0;
};

}  // namespace quarzel::server
