#include "server/http/http_server.h"

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "server/core/json_text.h"
#include "server/core/logger.h"

namespace quarzel::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::size_t maxWebSocketMessage = 64 * 1024;
constexpr std::size_t maxQueuedMessages = 1024;

HttpResponse ErrorResponse(http::status status, unsigned version, const std::string& code,
                           const std::string& message) {
  HttpResponse res{status, version};
  res.set(http::field::content_type, "application/json");
  res.body() = DumpJson({{"error", {{"code", code}, {"message", message}}}});
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

std::string PathOf(const std::string& target) {
  return target.substr(0, target.find('?'));
}

// Runs one service callback. Whatever it throws ends only the work at hand (the caller
// closes the connection or answers 500): an exception must never leave an I/O thread,
// where it would end the whole process.
template <typename Work>
bool Contained(const char* where, const std::string& address, Work&& work) noexcept {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    Logger::Log("error", "handler_failed",
                {{"where", where}, {"error", e.what()}, {"remote", address}});
  } catch (...) {
    Logger::Log("error", "handler_failed",
                {{"where", where}, {"error", "unknown exception"}, {"remote", address}});
  }
  return false;
}

class WebSocketSession : public WebSocketPeer,
                         public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(tcp::socket socket, WebSocketService& service, Metrics& metrics,
                   std::string address)
      : ws(std::move(socket)), service(service), metrics(metrics), address(std::move(address)) {}

  ~WebSocketSession() override {
    metrics.AddGauge("quarzel_websocket_connections", "service=\"" + service.Name() + "\"", -1);
  }

  void Accept(http::request<http::empty_body> request) {
    metrics.AddGauge("quarzel_websocket_connections", "service=\"" + service.Name() + "\"", 1);
    const std::string target(request.target());
    const std::size_t q = target.find('?');
    query = q == std::string::npos ? "" : target.substr(q + 1);
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(maxWebSocketMessage);
    ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec)
        return;
      self->opened = true;
      if (!Contained("websocket_open", self->address,
                     [&] { self->service.OnOpen(self, self->query); })) {
        self->Fail();
        return;
      }
      self->Read();
    });
  }

  void Send(std::string text) override {
    asio::post(ws.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
      if (self->closing || self->gone)
        return;
      if (self->queue.size() >= maxQueuedMessages) {
        // A peer that does not read its messages is cut off rather than left to grow.
        self->closing = true;
        self->queue.clear();
        self->ws.async_close(websocket::close_code::policy_error, [self](beast::error_code) {});
        return;
      }
      self->queue.push_back(std::move(text));
      if (self->queue.size() == 1)
        self->WriteNext();
    });
  }

  void Close() override {
    asio::post(ws.get_executor(), [self = shared_from_this()] {
      if (self->closing || self->gone)
        return;
      self->closing = true;
      if (self->queue.empty())
        self->CloseNow();
    });
  }

  const std::string& Address() const override { return address; }

 private:
  void Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->Gone();
        return;
      }
      const std::string text = beast::buffers_to_string(self->buffer.data());
      self->buffer.consume(self->buffer.size());
      if (!self->closing) {
        if (self->ws.got_text()) {
          if (!Contained("websocket_message", self->address,
                         [&] { self->service.OnMessage(self, text); })) {
            self->Fail();
          }
        } else {
          self->Send(R"({"op":"error","code":"BadMessage","message":"send JSON text frames"})");
        }
      }
      self->Read();
    });
  }

  void WriteNext() {
    ws.text(true);
    ws.async_write(asio::buffer(queue.front()),
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                     if (ec) {
                       self->queue.clear();
                       return;
                     }
                     self->queue.pop_front();
                     if (!self->queue.empty()) {
                       self->WriteNext();
                     } else if (self->closing) {
                       self->CloseNow();
                     }
                   });
  }

  // A handler failed on this connection: tell the peer and close; the service forgets it
  // when the read loop ends.
  void Fail() {
    Send(R"({"op":"error","code":"InternalError","message":"the server failed on this message"})");
    Close();
  }

  void CloseNow() {
    ws.async_close(websocket::close_code::normal,
                   [self = shared_from_this()](beast::error_code) {});
  }

  void Gone() {
    if (gone)
      return;
    gone = true;
    if (opened)
      Contained("websocket_close", address, [&] { service.OnClose(shared_from_this()); });
  }

  websocket::stream<beast::tcp_stream> ws;
  WebSocketService& service;
  Metrics& metrics;
  std::string address;
  std::string query;
  beast::flat_buffer buffer;
  std::deque<std::string> queue;
  bool opened = false;
  bool closing = false;
  bool gone = false;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, HttpServer& server) : stream(std::move(socket)), server(server) {
    beast::error_code ec;
    const auto endpoint = stream.socket().remote_endpoint(ec);
    address = ec ? "unknown" : endpoint.address().to_string();
  }

  void Run() {
    asio::dispatch(stream.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

 private:
  void ReadHeader() {
    header.emplace();
    header->header_limit(16 * 1024);
    // The real limit depends on the route and is set once the target is known.
    header->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_after(std::chrono::seconds(60));
    http::async_read_header(
        stream, buffer, *header,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec == http::error::end_of_stream) {
      Shutdown();
      return;
    }
    if (ec) {
      if (ec == http::error::header_limit) {
        Reply(ErrorResponse(http::status::request_header_fields_too_large, 11, "HeaderTooLarge",
                            "request headers larger than 16 KiB"),
              false);
      }
      return;  // broken or timed-out connection: drop it
    }
    auto& request = header->get();
    const std::string target(request.target());
    if (websocket::is_upgrade(request)) {
      WebSocketService* service = server.FindWebSocketService(PathOf(target));
      if (!service || server.Stopping()) {
        Reply(ErrorResponse(service ? http::status::service_unavailable : http::status::not_found,
                            request.version(), service ? "ShuttingDown" : "NotFound",
                            service ? "the server is shutting down" : "no WebSocket service here"),
              false);
        return;
      }
      stream.expires_never();
      std::make_shared<WebSocketSession>(stream.release_socket(), *service,
                                         server.MetricsRegistry(), address)
          ->Accept(header->release());
      return;
    }
    const std::size_t limit = server.Handler().BodyLimit(target);
    if (request.has_content_length() &&
        header->content_length().value_or(0) > static_cast<std::uint64_t>(limit)) {
      Reply(ErrorResponse(http::status::payload_too_large, request.version(), "TooLarge",
                          "the body exceeds the limit of " + std::to_string(limit) + " bytes"),
            false);
      return;
    }
    if (beast::iequals(request[http::field::expect], "100-continue")) {
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                     request.version());
      http::async_write(
          stream, *cont,
          [self = shared_from_this(), cont, limit](beast::error_code ec2, std::size_t) {
            if (!ec2)
              self->ReadBody(limit);
          });
      return;
    }
    ReadBody(limit);
  }

  void ReadBody(std::size_t limit) {
    body.emplace(std::move(*header));
    body->body_limit(static_cast<std::uint64_t>(limit));
    stream.expires_after(std::chrono::seconds(120));
    http::async_read(stream, buffer, *body,
                     [self = shared_from_this(), limit](beast::error_code ec, std::size_t) {
                       self->OnBody(ec, limit);
                     });
  }

  void OnBody(beast::error_code ec, std::size_t limit) {
    if (ec == http::error::body_limit) {
      Reply(ErrorResponse(http::status::payload_too_large, 11, "TooLarge",
                          "the body exceeds the limit of " + std::to_string(limit) + " bytes"),
            false);
      return;
    }
    if (ec) {
      if (ec != http::error::end_of_stream && ec != asio::error::operation_aborted &&
          ec != beast::error::timeout) {
        Reply(ErrorResponse(http::status::bad_request, 11, "BadRequest", "malformed HTTP request"),
              false);
      }
      return;
    }
    auto request = std::make_shared<HttpRequest>(body->release());
    if (!server.BeginRequest()) {
      Reply(ErrorResponse(http::status::service_unavailable, request->version(), "ShuttingDown",
                          "the server is shutting down"),
            false);
      return;
    }
    stream.expires_never();
    asio::post(server.Workers(), [self = shared_from_this(), request] {
      const auto started = std::chrono::steady_clock::now();
      HttpResponse response;
      if (!Contained("http_request", self->address,
                     [&] { response = self->server.Handler().Handle(*request, self->address); })) {
        response = ErrorResponse(http::status::internal_server_error, request->version(),
                                 "InternalError", "the server failed to answer");
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      const std::string target(request->target());
      // Unknown methods share one label so hostile verbs cannot grow the metrics without end.
      const std::string method = request->method() == http::verb::unknown
                                     ? "OTHER"
                                     : std::string(request->method_string());
      self->server.MetricsRegistry().CountRequest(self->server.Handler().RouteLabel(target), method,
                                                  response.result_int(), seconds);
      if (self->server.LogRequests()) {
        Logger::Log("info", "request",
                    {{"method", method},
                     {"path", PathOf(target)},
                     {"status", response.result_int()},
                     {"ms", seconds * 1000.0},
                     {"remote", self->address}});
      }
      if (self->server.Stopping())
        response.keep_alive(false);
      asio::post(self->stream.get_executor(), [self, response = std::move(response)]() mutable {
        self->Reply(std::move(response), true);
      });
    });
  }

  void Reply(HttpResponse response, bool counted) {
    auto shared = std::make_shared<HttpResponse>(std::move(response));
    const bool close = !shared->keep_alive();
    stream.expires_after(std::chrono::seconds(60));
    http::async_write(
        stream, *shared,
        [self = shared_from_this(), shared, close, counted](beast::error_code ec, std::size_t) {
          if (counted)
            self->server.EndRequest();
          if (ec || close) {
            self->Shutdown();
            return;
          }
          self->ReadHeader();
        });
  }

  void Shutdown() {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    // Closing with unread request bytes makes the kernel reset the connection, and the
    // client would lose the answer (a 413 for an oversized upload, say); read and drop
    // what is still coming, within bounds, before letting go.
    stream.expires_after(std::chrono::seconds(10));
    Drain(0);
  }

  void Drain(std::size_t drained) {
    static constexpr std::size_t maxDrain = 64 * 1024 * 1024;
    if (drained > maxDrain)
      return;
    if (!drainBuffer)
      drainBuffer = std::make_unique<std::array<char, 65536>>();
    stream.async_read_some(asio::buffer(*drainBuffer), [self = shared_from_this(), drained](
                                                           beast::error_code ec, std::size_t n) {
      if (!ec)
        self->Drain(drained + n);
    });
  }

  beast::tcp_stream stream;
  HttpServer& server;
  std::string address;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::empty_body>> header;
  std::optional<http::request_parser<http::string_body>> body;
  std::unique_ptr<std::array<char, 65536>> drainBuffer;
};

}  // namespace

HttpServer::HttpServer(const ServerConfig& config, RequestHandler& handler, Metrics& metrics)
    : config(config),
      handler(handler),
      metrics(metrics),
      ioc(std::max(config.threads, 1)),
      ioWork(asio::make_work_guard(ioc)),
      workers(std::make_unique<asio::thread_pool>(
          static_cast<std::size_t>(std::max(config.threads, 1)))),
      acceptor(asio::make_strand(ioc)) {}

HttpServer::~HttpServer() {
  Stop();
}

void HttpServer::AddWebSocketService(const std::string& path, WebSocketService& service) {
  webSocketServices[path] = &service;
}

WebSocketService* HttpServer::FindWebSocketService(const std::string& path) {
  const auto it = webSocketServices.find(path);
  return it == webSocketServices.end() ? nullptr : it->second;
}

void HttpServer::Start() {
  beast::error_code ec;
  const auto address = asio::ip::make_address(config.bind, ec);
  if (ec)
    throw std::runtime_error("invalid bind address " + config.bind);
  const tcp::endpoint endpoint(address, config.port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec)
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec)
    acceptor.bind(endpoint, ec);
  if (!ec)
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + config.bind + ":" + std::to_string(config.port) +
                             ": " + ec.message());
  }
  boundPort = acceptor.local_endpoint().port();
  Accept();
  for (int i = 0; i < std::max(config.threads, 1); ++i) {
    ioThreads.emplace_back([this] { ioc.run(); });
  }
}

void HttpServer::Accept() {
  acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open())
        return;
      Logger::Log("warn", "accept_failed", {{"error", ec.message()}});
    } else {
      std::make_shared<HttpSession>(std::move(socket), *this)->Run();
    }
    Accept();
  });
}

bool HttpServer::BeginRequest() {
  std::lock_guard lock(inFlightMutex);
  if (stopping)
    return false;
  ++inFlight;
  return true;
}

int HttpServer::InFlight() {
  std::lock_guard lock(inFlightMutex);
  return inFlight;
}

void HttpServer::EndRequest() {
  std::lock_guard lock(inFlightMutex);
  --inFlight;
  inFlightDone.notify_all();
}

void HttpServer::Stop() {
  std::lock_guard stopLock(stopMutex);
  if (stopped)
    return;
  stopped = true;
  {
    std::lock_guard lock(inFlightMutex);
    stopping = true;
  }
  asio::post(acceptor.get_executor(), [this] {
    beast::error_code ec;
    acceptor.close(ec);
  });
  for (auto& [path, service] : webSocketServices)
    service->OnShutdown();
  {
    std::unique_lock lock(inFlightMutex);
    inFlightDone.wait_for(lock, std::chrono::seconds(config.shutdownGraceSeconds),
                          [this] { return inFlight == 0; });
  }
  // Let the closing frames of WebSocket peers go out before the loop stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  workers->join();
  ioWork.reset();
  ioc.stop();
  for (std::thread& t : ioThreads) {
    if (t.joinable())
      t.join();
  }
}

}  // namespace quarzel::server
