#include "server/http/http_server.h"

#include <sys/resource.h>

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <chrono>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "server/core/json_text.h"
#include "server/core/logger.h"

namespace quarzel::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::size_t maxWebSocketMessage = std::size_t{64} * 1024;

// Builds the JSON error body, an "error" object holding code and message. Keep-alive is off by
// default here, so Reply shuts the connection down afterwards unless the caller changes it.
// prepare_payload derives Content-Length from the body and so has to come after it.
HttpResponse ErrorResponse(http::status status, unsigned version, const std::string& code,
                           const std::string& message) {
  HttpResponse res{status, version};
  res.set(http::field::content_type, "application/json");
  res.body() = DumpJson({{"error", {{"code", code}, {"message", message}}}});
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

// "/a/b?x=1" gives "/a/b"; without a '?' find returns npos and substr keeps the whole target.
std::string PathOf(const std::string& target) {
  return target.substr(0, target.find('?'));
}

// Folds ASCII letters only, so the result does not depend on the process locale.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// RFC 9112 section 6: a request body is delimited by Content-Length or by a final chunked
// coding. Anything else cannot be framed the way every proxy in front would frame it, so
// such a request is refused and its connection closed rather than guessed at.
std::optional<HttpResponse> FramingProblem(const http::request<http::empty_body>& request) {
  // Codings from all Transfer-Encoding fields go into one list in the order they arrive, since
  // repeated fields mean the same as one comma-separated field.
  std::vector<std::string> codings;
  bool present = false;
  const auto fields = request.equal_range(http::field::transfer_encoding);
  for (auto field = fields.first; field != fields.second; ++field) {
    present = true;
    const std::string value(field->value());
    std::size_t start = 0;
    // For "gzip, Chunked" (13 characters) the first comma is at 4, giving "gzip"; start becomes 5
    // and the rest is trimmed and lowered to "chunked"; start then becomes 14 and the loop ends.
    // Empty elements, as in ", chunked,", are skipped.
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      if (comma == std::string::npos)
        comma = value.size();
      std::string coding = value.substr(start, comma - start);
      const std::size_t first = coding.find_first_not_of(" \t");
      const std::size_t last = coding.find_last_not_of(" \t");
      coding = first == std::string::npos ? "" : Lower(coding.substr(first, last - first + 1));
      if (!coding.empty())
        codings.push_back(coding);
      start = comma + 1;
    }
  }
  // Without the field the body is framed by Content-Length or is absent, which the parser handles
  // itself.
  if (!present)
    return std::nullopt;
  const auto refuse = [&](http::status status, const char* code, const std::string& message) {
    return ErrorResponse(status, request.version(), code, message);
  };
  if (request.version() < 11)
    return refuse(http::status::bad_request, "BadFraming",
                  "a Transfer-Encoding needs protocol version 1.1");
  // Catches "chunked, gzip", whose end cannot be found, and a field that is present but names no
  // coding at all.
  if (codings.empty() || codings.back() != "chunked") {
    return refuse(http::status::bad_request, "BadFraming",
                  "a Transfer-Encoding must end in \"chunked\"");
  }
  if (std::count(codings.begin(), codings.end(), "chunked") > 1)
    return refuse(http::status::bad_request, "BadFraming", "\"chunked\" given more than once");
  if (request.count(http::field::content_length) > 0) {
    return refuse(http::status::bad_request, "BadFraming",
                  "Content-Length and Transfer-Encoding together");
  }
  // By now the list ends in a single "chunked", so "gzip, chunked" is well framed but needs a
  // decoder this server does not have: 501 rather than 400.
  if (codings.size() > 1) {
    return refuse(http::status::not_implemented, "UnsupportedEncoding",
                  "only the chunked transfer coding is supported");
  }
  return std::nullopt;
}

// The peer went away or stopped sending: there is nobody to answer.
bool PeerGone(const beast::error_code& ec) {
  return ec == beast::error::timeout || ec == asio::error::operation_aborted ||
         ec == asio::error::connection_reset || ec == asio::error::eof ||
         ec == asio::error::broken_pipe || ec == http::error::end_of_stream;
}

// Accept failures that another attempt at once would only repeat.
bool OutOfResources(const beast::error_code& ec) {
  const int value = ec.value();
  // The category is checked too, because the same number in another category is a different error.
  return ec.category() == boost::system::system_category() &&
         (value == EMFILE || value == ENFILE || value == ENOBUFS || value == ENOMEM);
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

}  // namespace

// The open WebSockets of each session token, so that a sign-out can end them.
class WebSocketRegistry {
 public:
  void Add(const std::string& tokenHash, const std::shared_ptr<WebSocketPeer>& peer,
           WebSocketService* service) {
    std::lock_guard lock(mutex);
    byToken[tokenHash][peer.get()] = {peer, service};
  }

  void Remove(const std::string& tokenHash, const WebSocketPeer* peer) {
    std::lock_guard lock(mutex);
    const auto found = byToken.find(tokenHash);
    if (found == byToken.end())
      return;
    found->second.erase(peer);
    if (found->second.empty())
      byToken.erase(found);
  }

  // The sockets of `tokenHash` still open, forgotten here.
  std::vector<std::pair<std::shared_ptr<WebSocketPeer>, WebSocketService*>> Take(
      const std::string& tokenHash) {
    std::vector<std::pair<std::shared_ptr<WebSocketPeer>, WebSocketService*>> open;
    std::lock_guard lock(mutex);
    const auto found = byToken.find(tokenHash);
    if (found == byToken.end())
      return open;
    for (const auto& [raw, entry] : found->second) {
      if (auto peer = entry.first.lock())
        open.emplace_back(std::move(peer), entry.second);
    }
    byToken.erase(found);
    return open;
  }

 private:
  std::mutex mutex;
  std::map<std::string, std::map<const WebSocketPeer*,
                                 std::pair<std::weak_ptr<WebSocketPeer>, WebSocketService*>>>
      byToken;
};

namespace {

class WebSocketSession : public WebSocketPeer,
                         public std::enable_shared_from_this<WebSocketSession> {
 public:
  struct Settings {
    std::chrono::seconds idleLimit;
    std::chrono::seconds writeStallLimit;
    std::size_t maxQueuedBytes;
  };

  WebSocketSession(tcp::socket socket, WebSocketService& service, Metrics& metrics,
                   std::string address, std::unique_ptr<ConnectionLimits::Slot> slot,
                   Settings settings, RequestHandler::UpgradeIdentity identity,
                   std::shared_ptr<WebSocketRegistry> registry)
      : ws(std::move(socket)),
        idleTimer(ws.get_executor()),
        stallTimer(ws.get_executor()),
        service(service),
        metrics(metrics),
        address(std::move(address)),
        identity(std::move(identity)),
        slot(std::move(slot)),
        settings(settings),
        registry(std::move(registry)) {}

  ~WebSocketSession() override {
    metrics.AddGauge("quarzel_websocket_connections", "service=\"" + service.Name() + "\"", -1);
    if (!identity.tokenHash.empty())
      registry->Remove(identity.tokenHash, this);
  }

  void Accept(const http::request<http::empty_body>& request) {
    metrics.AddGauge("quarzel_websocket_connections", "service=\"" + service.Name() + "\"", 1);
    const std::string target(request.target());
    const std::size_t q = target.find('?');
    query = q == std::string::npos ? "" : target.substr(q + 1);
    websocket::stream_base::timeout timeouts =
        websocket::stream_base::timeout::suggested(beast::role_type::server);
    // Silence is measured here, counting every frame (pings too), not by Beast's own
    // idle timer, which its keep-alive pings would reset for a peer that only answers.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(maxWebSocketMessage);
    ws.control_callback([this](websocket::frame_type, beast::string_view) { Heard(); });
    ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec)
        return;
      self->opened = true;
      if (!self->identity.tokenHash.empty())
        self->registry->Add(self->identity.tokenHash, self, &self->service);
      self->Heard();
      self->WatchIdle();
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
      // A peer with nothing waiting takes any one message; the bound is on a backlog.
      if (self->queuedBytes > 0 &&
          self->queuedBytes + text.size() > self->settings.maxQueuedBytes) {
        self->CutOff("bytes");
        return;
      }
      self->queuedBytes += text.size();
      self->queue.push_back(std::move(text));
      self->WriteNext();
    });
  }

  void Close() override {
    asio::post(ws.get_executor(), [self = shared_from_this()] {
      if (self->closing || self->gone)
        return;
      self->closing = true;
      self->feed.reset();
      self->WriteNext();
    });
  }

  const std::string& Address() const override { return address; }
  const std::string& Account() const override { return identity.account; }

  void SetFeed(std::shared_ptr<WebSocketFeed> next) override {
    asio::post(ws.get_executor(), [self = shared_from_this(), next = std::move(next)]() mutable {
      if (self->closing || self->gone)
        return;
      self->feed = std::move(next);
      self->WriteNext();
    });
  }

  void WakeFeed() override {
    asio::post(ws.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
  }

 private:
  void Heard() { lastHeard = std::chrono::steady_clock::now(); }

  void WatchIdle() {
    idleTimer.expires_at(lastHeard + settings.idleLimit);
    idleTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->gone)
        return;
      if (std::chrono::steady_clock::now() - self->lastHeard < self->settings.idleLimit) {
        self->WatchIdle();
        return;
      }
      // Nothing at all came for the whole time: the peer is gone or only holding a slot.
      self->metrics.Increment("quarzel_websocket_idle_closed_total");
      self->Drop();
    });
  }

  // Keeps one read outstanding and starts the next after the service has handled the message, so
  // messages of one connection reach it one at a time and in order.
  void Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->Gone();
        return;
      }
      self->Heard();
      const std::string text = beast::buffers_to_string(self->buffer.data());
      self->buffer.consume(self->buffer.size());
      // While closing, frames are still read so that the peer's close frame is received, but their
      // content is dropped.
      if (!self->closing) {
        if (self->ws.got_text()) {
          if (!Contained("websocket_message", self->address,
                         [&] { self->service.OnMessage(self, text); })) {
            self->Fail();
          }
        } else {
          // A binary frame earns an error message; the connection stays open.
          self->Send(R"({"op":"error","code":"BadMessage","message":"send JSON text frames"})");
        }
      }
      self->Read();
    });
  }

  // Starts the next write when none is under way: what was sent first, then the feed's
  // next message, then (once closing) the closing handshake. The message being written is
  // owned by `writing` until its write completes, whatever happens to the queue meanwhile.
  void WriteNext() {
    if (writingNow || closeSent || gone)
      return;
    if (!queue.empty()) {
      writing = std::move(queue.front());
      queue.pop_front();
    } else if (feed && !closing) {
      std::optional<std::string> next;
      if (!Contained("websocket_feed", address, [&] { next = feed->Next(); })) {
        feed.reset();
        Fail();
        return;
      }
      if (!next)
        return;
      writing = std::move(*next);
      queuedBytes += writing.size();
    } else {
      if (closing)
        CloseNow();
      return;
    }
    writingNow = true;
    writeOffset = 0;
    ws.text(true);
    WritePiece();
  }

  // A message goes out in pieces, so the stall watch sees progress: a slow link that keeps
  // taking a long message in is not cut, a peer that takes nothing is.
  void WritePiece() {
    static constexpr std::size_t pieceBytes = 16 * 1024;
    const std::size_t size = std::min(pieceBytes, writing.size() - writeOffset);
    const bool last = writeOffset + size == writing.size();
    Watch();
    ws.async_write_some(last, asio::buffer(writing.data() + writeOffset, size),
                        [self = shared_from_this(), size, last](beast::error_code ec, std::size_t) {
                          if (ec) {
                            self->writingNow = false;
                            self->Drop();
                            return;
                          }
                          self->writeOffset += size;
                          if (!last) {
                            self->WritePiece();
                            return;
                          }
                          self->writingNow = false;
                          self->queuedBytes -= self->writing.size();
                          self->writing.clear();
                          self->WriteNext();
                        });
  }

  // A write or the closing handshake began now: the stall watch counts from here.
  void Watch() {
    waitingSince = std::chrono::steady_clock::now();
    if (stallWatched)
      return;
    stallWatched = true;
    WatchStall(waitingSince + settings.writeStallLimit);
  }

  void WatchStall(std::chrono::steady_clock::time_point at) {
    stallTimer.expires_at(at);
    stallTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->gone) {
        self->stallWatched = false;
        return;
      }
      if (!self->writingNow && !self->closeWaiting) {
        self->stallWatched = false;
        return;
      }
      const auto due = self->waitingSince + self->settings.writeStallLimit;
      if (std::chrono::steady_clock::now() < due) {
        self->WatchStall(due);
        return;
      }
      self->stallWatched = false;
      self->CutOff("stalled");
    });
  }

  // The peer is not reading what it is sent: end the connection at once rather than after
  // the write in flight (which may never finish), so its room sees it leave now.
  void CutOff(const char* cause) {
    if (gone)
      return;
    metrics.Increment("quarzel_websocket_slow_closed_total",
                      std::string("cause=\"") + cause + "\"");
    Drop();
  }

  // Closes the socket: pending operations end with an error, the read loop's ending tells
  // the service. Queued messages go with the session.
  void Drop() {
    closing = true;
    feed.reset();
    queue.clear();
    queuedBytes = writingNow ? writing.size() : 0;
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  }

  // A handler failed on this connection: tell the peer and close; the service forgets it
  // when the read loop ends.
  void Fail() {
    // Send and Close both post to the strand in this order, so the error is queued before closing
    // is set and is written before the close frame.
    Send(R"({"op":"error","code":"InternalError","message":"the server failed on this message"})");
    Close();
  }

  void CloseNow() {
    closeSent = true;
    closeWaiting = true;
    Watch();
    ws.async_close(websocket::close_code::normal,
                   [self = shared_from_this()](beast::error_code) { self->closeWaiting = false; });
  }

  void Gone() {
    if (gone)
      return;
    gone = true;
    feed.reset();
    idleTimer.cancel();
    stallTimer.cancel();
    if (opened)
      Contained("websocket_close", address, [&] { service.OnClose(shared_from_this()); });
  }

  websocket::stream<beast::tcp_stream> ws;
  asio::steady_timer idleTimer;
  asio::steady_timer stallTimer;
  WebSocketService& service;
  Metrics& metrics;
  std::string address;
  RequestHandler::UpgradeIdentity identity;
  std::unique_ptr<ConnectionLimits::Slot> slot;
  Settings settings;
  std::shared_ptr<WebSocketRegistry> registry;
  std::chrono::steady_clock::time_point lastHeard;
  std::string query;
  beast::flat_buffer buffer;
  std::deque<std::string> queue;
  std::string writing;          // the message being written
  std::size_t writeOffset = 0;  // of its next piece
  std::size_t queuedBytes = 0;  // of `queue` and `writing`
  std::shared_ptr<WebSocketFeed> feed;
  std::chrono::steady_clock::time_point waitingSince;
  bool writingNow = false;
  bool closeSent = false;     // once sent, nothing more is written
  bool closeWaiting = false;  // the closing handshake is under way
  bool stallWatched = false;
  bool opened = false;
  // Set when a close has been decided: Send ignores new text and Read ignores incoming messages.
  bool closing = false;
  // Set when the read loop has ended; Send, Close and the idle timer do nothing from then on.
  bool gone = false;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, HttpServer& server, std::string address,
              std::unique_ptr<ConnectionLimits::Slot> slot, RequestHandler::LoopPart* loopPart)
      : stream(std::move(socket)),
        server(server),
        address(std::move(address)),
        slot(std::move(slot)),
        loopPart(loopPart) {}

  void Run() {
    // The caller runs on the acceptor's loop, while this connection may belong to another one;
    // dispatch moves the first read to its own strand.
    asio::dispatch(stream.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

 private:
  void ReadHeader() {
    // A parser handles a single message, so each request gets a new one. Bytes already received
    // beyond the previous request stay in buffer and are parsed first.
    header.emplace();
    header->header_limit(16 * 1024);
    // The real limit depends on the route and is set once the target is known.
    header->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_after(std::chrono::seconds(server.Config().headerTimeoutSeconds));
    http::async_read_header(
        stream, buffer, *header,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec == http::error::end_of_stream) {
      Shutdown();
      return;
    }
    if (ec == http::error::header_limit) {
      Reply(ErrorResponse(http::status::request_header_fields_too_large, 11, "HeaderTooLarge",
                          "request headers larger than 16 KiB"),
            false);
      return;
    }
    if (ec) {
      if (!PeerGone(ec)) {
        Reply(ErrorResponse(http::status::bad_request, 11, "BadRequest",
                            "malformed HTTP request: " + ec.message()),
              false);
      }
      return;
    }
    auto& request = header->get();
    if (std::optional<HttpResponse> refusal = FramingProblem(request)) {
      Reply(std::move(*refusal), false);
      return;
    }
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
      if (request.count(http::field::authorization) == 0) {
        Upgrade(*service, {});
        return;
      }
      // The token is checked before the upgrade, as on every other request; the check may
      // read the store, so it runs on a worker.
      asio::post(server.Workers(), [self = shared_from_this(), service] {
        std::variant<HttpResponse, RequestHandler::UpgradeIdentity> who;
        if (!Contained("websocket_identify", self->address, [&] {
              who = self->server.Handler().IdentifyUpgrade(self->header->get(), self->address);
            })) {
          who = ErrorResponse(http::status::internal_server_error, self->header->get().version(),
                              "InternalError", "the server failed to answer");
        }
        asio::post(self->stream.get_executor(), [self, service, who = std::move(who)]() mutable {
          if (HttpResponse* refusal = std::get_if<HttpResponse>(&who)) {
            refusal->keep_alive(false);
            self->Reply(std::move(*refusal), false);
            return;
          }
          self->Upgrade(*service, std::move(std::get<RequestHandler::UpgradeIdentity>(who)));
        });
      });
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
    const bool large =
        header->chunked() || header->content_length().value_or(0) > RequestHandler::admitAbove;
    if (!large) {
      Continue(limit);
      return;
    }
    // Who asks, and for what, is settled before a large body is taken in; the check may
    // read the store, so it runs on a worker.
    asio::post(server.Workers(), [self = shared_from_this(), limit] {
      std::optional<HttpResponse> refusal;
      if (!Contained("http_admit", self->address, [&] {
            refusal = self->server.Handler().Admit(self->header->get(), self->address);
          })) {
        refusal = ErrorResponse(http::status::internal_server_error, self->header->get().version(),
                                "InternalError", "the server failed to answer");
      }
      asio::post(self->stream.get_executor(),
                 [self, limit, refusal = std::move(refusal)]() mutable {
                   if (refusal) {
                     // The body is left unread, so the connection cannot carry another request.
                     refusal->keep_alive(false);
                     self->Reply(std::move(*refusal), false);
                   } else {
                     self->Continue(limit);
                   }
                 });
    });
  }

  void Upgrade(WebSocketService& service, RequestHandler::UpgradeIdentity identity) {
    stream.expires_never();
    const ServerConfig& config = server.Config();
    const WebSocketSession::Settings settings{
        std::chrono::seconds(config.webSocketIdleSeconds),
        std::chrono::seconds(std::max(config.webSocketWriteStallSeconds, 1)),
        std::max<std::size_t>(config.webSocketMaxQueuedBytes, maxWebSocketMessage)};
    std::make_shared<WebSocketSession>(stream.release_socket(), service, server.MetricsRegistry(),
                                       address, std::move(slot), settings, std::move(identity),
                                       server.WebSockets())
        ->Accept(header->release());
  }

  // A client that sent "Expect: 100-continue" holds its body back until the interim response
  // arrives. As this comes after the length check and Admit, a refused upload is not invited to
  // start.
  void Continue(std::size_t limit) {
    const auto& request = header->get();
    if (beast::iequals(request[http::field::expect], "100-continue")) {
      // Held by the completion callback, because async_write needs the message to exist until it
      // finishes.
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                     request.version());
      stream.expires_after(std::chrono::seconds(server.Config().bodyIdleSeconds));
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
    // Moves the parsed header into a parser that collects the body as a string; header must not be
    // read after this until ReadHeader fills it again. The route's limit replaces the unlimited
    // one used for the header stage.
    body.emplace(std::move(*header));
    body->body_limit(static_cast<std::uint64_t>(limit));
    ReadMoreBody(limit);
  }

  // Piece by piece, so the deadline is about silence: a body that stops arriving is
  // dropped soon, while a long upload that keeps moving is not.
  void ReadMoreBody(std::size_t limit) {
    // Already true on the first call for a request without a body, such as a plain GET, so that
    // goes on without another read.
    if (body->is_done()) {
      OnBody({}, limit);
      return;
    }
    stream.expires_after(std::chrono::seconds(server.Config().bodyIdleSeconds));
    http::async_read_some(stream, buffer, *body,
                          [self = shared_from_this(), limit](beast::error_code ec, std::size_t) {
                            if (ec)
                              self->OnBody(ec, limit);
                            else
                              self->ReadMoreBody(limit);
                          });
  }

  // Called with an error or with a complete request. The body_limit case is where a chunked upload
  // past the route's limit ends, as it could not be refused by its length earlier.
  void OnBody(beast::error_code ec, std::size_t limit) {
    if (ec == http::error::body_limit) {
      Reply(ErrorResponse(http::status::payload_too_large, 11, "TooLarge",
                          "the body exceeds the limit of " + std::to_string(limit) + " bytes"),
            false);
      return;
    }
    if (ec) {
      if (!PeerGone(ec)) {
        Reply(ErrorResponse(http::status::bad_request, 11, "BadRequest",
                            "malformed HTTP request: " + ec.message()),
              false);
      }
      return;
    }
    // Shared, because the request must outlive this callback: workers, the quick reader's callback
    // and a streamed answer hold it.
    auto request = std::make_shared<HttpRequest>(body->release());
    // From here the request is counted, and each path has to reach EndRequest once, through Reply
    // with counted set to true or at the end of a stream in Pump. The refusal below was not
    // counted and so passes false.
    if (!server.BeginRequest()) {
      Reply(ErrorResponse(http::status::service_unavailable, request->version(), "ShuttingDown",
                          "the server is shutting down"),
            false);
      return;
    }
    // The handler's own time is not limited by the socket deadline; each later write sets a new
    // one.
    stream.expires_never();
    const bool slow = server.Handler().SlowLane(std::string(request->target()));
    // Refused at once when the queue is full, rather than left to wait. The request was already
    // counted, so this Reply passes true.
    if (slow && !server.EnterSlowLane()) {
      HttpResponse busy = ErrorResponse(http::status::service_unavailable, request->version(),
                                        "Busy", "the server is busy; try again in a moment");
      busy.set(http::field::retry_after, "1");
      Reply(std::move(busy), true);
      return;
    }
    if (!slow) {
      // A read the store serves without blocking is answered on this thread: handing it to
      // a worker and its answer back would cost more than the read.
      const auto started = std::chrono::steady_clock::now();
      // Stays false if Quick declines or throws, and the request then goes to a worker. Once Quick
      // returns true the callback takes over: an answer is delivered, while nullopt sends the
      // request to a worker after all.
      bool taken = false;
      Contained("http_quick", address, [&] {
        taken = server.Handler().Quick(
            *request, loopPart,
            [self = shared_from_this(), request, started](std::optional<HandlerAnswer> answer) {
              if (answer)
                self->Deliver(request, std::move(*answer), started);
              else
                self->Work(request, false);
            });
      });
      if (taken)
        return;
    }
    Work(request, slow);
  }

  // Answers the request on a worker (or on the slow lane).
  void Work(const std::shared_ptr<HttpRequest>& request, bool slow) {
    asio::post(slow ? server.SlowWorkers() : server.Workers(),
               [self = shared_from_this(), request, slow] {
                 // The clock starts when the job runs, so time spent waiting in the pool's queue
                 // is not part of the recorded duration.
                 const auto started = std::chrono::steady_clock::now();
                 HandlerAnswer answer;
                 if (!Contained("http_request", self->address, [&] {
                       answer = self->server.Handler().Answer(*request, self->address);
                     })) {
                   answer = {ErrorResponse(http::status::internal_server_error, request->version(),
                                           "InternalError", "the server failed to answer"),
                             nullptr};
                 }
                 // Reached also when Answer threw, so a failure does not use up a place. The place
                 // is held from OnBody until here, so the limit covers waiting and running
                 // requests together.
                 if (slow)
                   self->server.LeaveSlowLane();
                 self->Deliver(request, std::move(answer), started);
               });
  }

  // Sends an answer, from a worker or from the connection's own strand (then at once).
  void Deliver(const std::shared_ptr<HttpRequest>& request, HandlerAnswer answer,
               std::chrono::steady_clock::time_point started) {
    // A streamed answer needs a place on the scan lane before it starts. On refusal the stream is
    // destroyed unused and the client gets an ordinary 503 with Retry-After. A place obtained here
    // is returned in StartStream's job.
    if (answer.stream && !server.EnterScanLane()) {
      answer.stream.reset();
      answer.response = ErrorResponse(http::status::service_unavailable, request->version(), "Busy",
                                      "the server is busy; try again in a moment");
      answer.response.set(http::field::retry_after, "1");
    }
    // Tells the client not to reuse the connection, and makes Reply shut it down after this
    // answer.
    if (server.Stopping())
      answer.response.keep_alive(false);
    if (answer.stream) {
      // The head is sent on its own with an empty body type, because Pump writes the chunks by
      // hand; chunked(true) announces that framing to the client.
      auto head = std::make_shared<http::response<http::empty_body>>(answer.response.result(),
                                                                     answer.response.version());
      for (const auto& field : answer.response)
        head->set(field.name_string(), field.value());
      head->keep_alive(answer.response.keep_alive());
      head->chunked(true);
      std::shared_ptr<BodyStream> body(std::move(answer.stream));
      asio::dispatch(stream.get_executor(),
                     [self = shared_from_this(), request, head, body, started] {
                       self->StartStream(request, head, body, started);
                     });
      return;
    }
    // Recorded before the write, so a slow client does not lengthen the measured time of an
    // ordinary answer. A streamed one is recorded when it ends.
    Record(*request, static_cast<int>(answer.response.result_int()), started);
    asio::dispatch(stream.get_executor(),
                   [self = shared_from_this(), response = std::move(answer.response)]() mutable {
                     self->Reply(std::move(response), true);
                   });
  }

  void Record(const HttpRequest& request, int status,
              std::chrono::steady_clock::time_point started) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string target(request.target());
    // Unknown methods share one label so hostile verbs cannot grow the metrics without end.
    const std::string method =
        request.method() == http::verb::unknown ? "OTHER" : std::string(request.method_string());
    // Metrics carry the handler's route label rather than the raw target, whereas the log below
    // gets the path, without its query and cut to 256.
    server.MetricsRegistry().CountRequest(server.Handler().RouteLabel(target), method, status,
                                          seconds);
    if (server.LogRequests()) {
      Logger::Log("info", "request",
                  {{"method", method},
                   {"path", CutUtf8(PathOf(target), 256)},
                   {"status", status},
                   {"ms", seconds * 1000.0},
                   {"remote", address}});
    }
  }

  // The pieces between a stream's producer (a scan thread) and this connection: at most
  // `maxPieces` wait while one is written, so a slow peer holds the producer back instead
  // of letting the body pile up in memory.
  struct Pipe {
    static constexpr std::size_t maxPieces = 2;
    // Guards the pieces and the flags below, which the scan thread and the strand both use.
    std::mutex mutex;
    std::condition_variable room;
    std::deque<std::string> pieces;
    // True while the head or a piece is on its way out; Pump then returns, so writes on the socket
    // never overlap.
    bool writing = false;
    bool headSent = false;  // the head goes with the first piece, so an early failure is a 503
    bool finished = false;
    bool failed = false;  // the peer is gone or the producer failed: no last chunk
    // Set once the final step is chosen. Pump calls still posted after that do nothing, which
    // keeps EndRequest to one call.
    bool ended = false;
    // This and the members after it are filled in before the producer starts and only read
    // afterwards, so they are used without the lock.
    std::shared_ptr<HttpRequest> request;
    std::shared_ptr<http::response<http::empty_body>> head;
    bool keepAlive = false;
    std::chrono::steady_clock::time_point started;
  };

  void StartStream(std::shared_ptr<HttpRequest> request,
                   std::shared_ptr<http::response<http::empty_body>> head,
                   std::shared_ptr<BodyStream> body,
                   std::chrono::steady_clock::time_point started) {
    auto pipe = std::make_shared<Pipe>();
    pipe->request = std::move(request);
    pipe->keepAlive = head->keep_alive();
    pipe->started = started;
    pipe->head = std::move(head);
    // Produce runs on a scan thread and hands each piece to Offer, which blocks when the pipe is
    // full and returns false when the producer should stop.
    asio::post(server.ScanWorkers(), [self = shared_from_this(), pipe, body] {
      const bool produced = Contained("http_stream", self->address, [&] {
        body->Produce([&](std::string piece) { return self->Offer(pipe, std::move(piece)); });
      });
      self->server.LeaveScanLane();
      {
        std::lock_guard lock(pipe->mutex);
        // finished is set under the lock and followed by one more Pump: those posted for earlier
        // pieces may have run already, and none of them could have written the last chunk.
        pipe->finished = true;
        if (!produced)
          pipe->failed = true;
      }
      asio::post(self->stream.get_executor(), [self, pipe] { self->Pump(pipe); });
    });
  }

  // On a scan thread: waits for room, false once the answer cannot go on.
  bool Offer(const std::shared_ptr<Pipe>& pipe, std::string piece) {
    {
      std::unique_lock lock(pipe->mutex);
      // With two pieces waiting the producer sleeps here until Pump takes one. The 100 ms wait
      // limit makes it look at AbandonStreams and the five-minute bound even when the peer takes
      // nothing and no notification comes.
      while (pipe->pieces.size() >= Pipe::maxPieces && !pipe->failed) {
        // A reader slow enough to keep a snapshot open this long is let go.
        if (server.AbandonStreams() ||
            std::chrono::steady_clock::now() - pipe->started > std::chrono::minutes(5)) {
          pipe->failed = true;
          break;
        }
        pipe->room.wait_for(lock, std::chrono::milliseconds(100));
      }
      if (pipe->failed)
        return false;
      // An empty piece is dropped, since a chunk of length zero would mark the end of the body.
      if (piece.empty())
        return true;
      pipe->pieces.push_back(std::move(piece));
    }
    asio::post(stream.get_executor(), [self = shared_from_this(), pipe] { self->Pump(pipe); });
    return true;
  }

  // What follows a write of the head or of a piece: the next one, or giving up.
  std::function<void(beast::error_code)> Written(const std::shared_ptr<Pipe>& pipe) {
    return [self = shared_from_this(), pipe](beast::error_code ec) {
      {
        std::lock_guard guard(pipe->mutex);
        pipe->writing = false;
        if (ec)
          pipe->failed = true;
      }
      // Wakes a producer waiting for room, which after an error sees failed and stops.
      pipe->room.notify_all();
      self->Pump(pipe);
    };
  }

  // On the connection's strand: writes the next piece, the last chunk, or gives up.
  void Pump(const std::shared_ptr<Pipe>& pipe) {
    // Each call takes one step and the completion of its write calls Pump again. The lock is
    // released before any write, reply or close, so the producer is not held up by them.
    std::unique_lock lock(pipe->mutex);
    if (pipe->writing || pipe->ended)
      return;
    // Nothing has been sent and the producer has stopped, so a proper error status is still
    // possible. Reply ends the request through its counted argument.
    if (!pipe->headSent && pipe->failed && pipe->finished) {
      pipe->ended = true;
      lock.unlock();
      HttpResponse failed =
          ErrorResponse(http::status::service_unavailable, pipe->request->version(),
                        "StoreUnavailable", "the database is unavailable; try again");
      Record(*pipe->request, static_cast<int>(failed.result_int()), pipe->started);
      Reply(std::move(failed), true);
      return;
    }
    // The head waits for the first piece or, for an empty body, for the end of production. The
    // write's completion calls Pump again, which then sends the piece.
    if (!pipe->headSent && !pipe->failed && (!pipe->pieces.empty() || pipe->finished)) {
      pipe->headSent = true;
      pipe->writing = true;
      lock.unlock();
      auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*pipe->head);
      stream.expires_after(std::chrono::seconds(60));
      http::async_write_header(stream, *serializer,
                               [written = Written(pipe), serializer](beast::error_code ec,
                                                                     std::size_t) { written(ec); });
      return;
    }
    if (pipe->failed) {
      pipe->ended = true;
      lock.unlock();
      pipe->room.notify_all();
      // The head has gone out with its status by now, so a broken stream is recorded under 200.
      Record(*pipe->request, 200, pipe->started);
      server.EndRequest();
      // Without its last chunk the body is visibly incomplete to the peer.
      beast::error_code ignored;
      stream.socket().close(ignored);
      return;
    }
    if (!pipe->pieces.empty()) {
      // The piece moves out of the queue into shared storage that lasts until the write completes.
      // Room opens as the write starts, so at most three pieces exist at once: one being written
      // and two waiting.
      auto piece = std::make_shared<std::string>(std::move(pipe->pieces.front()));
      pipe->pieces.pop_front();
      pipe->writing = true;
      lock.unlock();
      pipe->room.notify_all();
      stream.expires_after(std::chrono::seconds(60));
      asio::async_write(
          stream, http::make_chunk(asio::buffer(*piece)),
          [written = Written(pipe), piece](beast::error_code ec, std::size_t) { written(ec); });
      return;
    }
    if (!pipe->finished) {
      // The producer posts again when it has more.
      return;
    }
    // All pieces are written and the producer is done; the zero-length last chunk completes the
    // body and leaves the connection usable for another request.
    pipe->ended = true;
    lock.unlock();
    stream.expires_after(std::chrono::seconds(60));
    asio::async_write(stream, http::make_chunk_last(),
                      [self = shared_from_this(), pipe](beast::error_code ec, std::size_t) {
                        self->Record(*pipe->request, 200, pipe->started);
                        self->server.EndRequest();
                        if (ec || !pipe->keepAlive || self->server.Stopping()) {
                          self->Shutdown();
                          return;
                        }
                        self->ReadHeader();
                      });
  }

  // counted says whether BeginRequest accepted this request; only then may EndRequest be called,
  // or the in-flight count would fall below the true number.
  void Reply(HttpResponse response, bool counted) {
    auto shared = std::make_shared<HttpResponse>(std::move(response));
    // Read before the write starts and carried along, it decides between the next request and
    // Shutdown.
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

  // Closes the sending side only, so the client sees the end of the answer while its remaining
  // bytes are still accepted.
  void Shutdown() {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    // Closing with unread request bytes makes the kernel reset the connection, and the
    // client would lose the answer (a 413 for an oversized upload, say); read and drop
    // what is still coming, within bounds, before letting go.
    stream.expires_after(std::chrono::seconds(10));
    Drain(0);
  }

  // Reads and discards until the peer closes, the 10-second deadline set once in Shutdown passes,
  // or more than 64 MiB have come. Then no new read is started and the session goes.
  void Drain(std::size_t drained) {
    static constexpr std::size_t maxDrain = std::size_t{64} * 1024 * 1024;
    if (drained > maxDrain)
      return;
    // Allocated on first use, so connections that never drain do not carry the 64 KiB.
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
  std::unique_ptr<ConnectionLimits::Slot> slot;
  RequestHandler::LoopPart* loopPart;  // of the loop this connection runs on
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::empty_body>> header;
  std::optional<http::request_parser<http::string_body>> body;
  std::unique_ptr<std::array<char, 65536>> drainBuffer;
};

// Over a connection cap: one short 503, then the socket goes.
class RefusedConnection : public std::enable_shared_from_this<RefusedConnection> {
 public:
  RefusedConnection(tcp::socket socket, std::atomic<int>& refusing)
      : stream(std::move(socket)), refusing(refusing) {
    // Counted by object lifetime, so Refuse knows how many refusals are being written.
    ++refusing;
  }
  ~RefusedConnection() { --refusing; }

  void Run() {
    response = ErrorResponse(http::status::service_unavailable, 11, "TooManyConnections",
                             "too many connections; try again later");
    response.set(http::field::retry_after, "5");
    // The request is not read, and two seconds bound how long a refused peer can keep its
    // descriptor.
    stream.expires_after(std::chrono::seconds(2));
    http::async_write(stream, response,
                      [self = shared_from_this()](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                        self->stream.close();
                      });
  }

 private:
  beast::tcp_stream stream;
  std::atomic<int>& refusing;
  HttpResponse response;
};

// The descriptors the process may open, less a reserve for the store, logs and the
// refusals, so the connection cap is met before accept fails.
std::size_t FitToDescriptors(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return wanted;
  constexpr rlim_t reserve = 128;
  // A limit of 1024 leaves 896 for connections. At 256 or below, taking off the reserve would
  // leave little or nothing, so half is used instead: 200 gives 100.
  const rlim_t usable =
      limit.rlim_cur > 2 * reserve ? limit.rlim_cur - reserve : limit.rlim_cur / 2;
  return std::min<std::size_t>(wanted, static_cast<std::size_t>(usable));
}

// Refusals being written at one time; beyond this Refuse closes the socket without an answer.
constexpr int maxRefusing = 64;

// Each loop is run by one thread alone, which lets Asio skip handing work between threads.
std::vector<std::unique_ptr<asio::io_context>> MakeLoops(int threads) {
  std::vector<std::unique_ptr<asio::io_context>> loops;
  // A thread count of zero or less still makes one loop, which the constructor needs for the
  // acceptor.
  for (int i = 0; i < std::max(threads, 1); ++i)
    loops.push_back(std::make_unique<asio::io_context>(1));
  return loops;
}

// Without a guard, run() would return as soon as a loop had nothing pending, and its thread would
// end. Stop resets the guards.
std::vector<asio::executor_work_guard<asio::io_context::executor_type>> GuardLoops(
    const std::vector<std::unique_ptr<asio::io_context>>& loops) {
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  guards.reserve(loops.size());
  for (const auto& loop : loops)
    guards.push_back(asio::make_work_guard(*loop));
  return guards;
}

}  // namespace

HttpServer::HttpServer(const ServerConfig& config, RequestHandler& handler, Metrics& metrics)
    : config(config),
      handler(handler),
      metrics(metrics),
      loops(MakeLoops(config.threads)),
      ioWork(GuardLoops(loops)),
      workers(std::make_unique<asio::thread_pool>(
          static_cast<std::size_t>(std::max(config.storeThreads, 1)))),
      slowWorkers(std::make_unique<asio::thread_pool>(
          static_cast<std::size_t>(std::max(config.hashingThreads, 1)))),
      scanWorkers(std::make_unique<asio::thread_pool>(
          static_cast<std::size_t>(std::max(config.scanThreads, 1)))),
      maxConnections(
          FitToDescriptors(static_cast<std::size_t>(std::max(config.maxConnections, 1)))),
      limits(std::make_shared<ConnectionLimits>(
          maxConnections, static_cast<std::size_t>(std::max(config.maxConnectionsPerAddress, 1)))),
      webSockets(std::make_shared<WebSocketRegistry>()),
      acceptor(loops.front()->get_executor()),
      acceptPause(acceptor.get_executor()) {
  for (const auto& loop : loops)
    loopParts.push_back(handler.ForLoop(*loop));
}

HttpServer::~HttpServer() {
  Stop();
}

// No lock covers the map and sessions look services up from the I/O threads, so registration must
// be finished before Start. The service is not owned and must outlive the server; a second one on
// the same path replaces the first.
void HttpServer::AddWebSocketService(const std::string& path, WebSocketService& service) {
  webSocketServices[path] = &service;
}

void HttpServer::EndWebSocketsOf(const std::string& tokenHash) {
  for (const auto& open : webSockets->Take(tokenHash)) {
    Contained("websocket_signed_out", open.first->Address(),
              [&] { open.second->OnSignedOut(open.first); });
  }
}

WebSocketService* HttpServer::FindWebSocketService(const std::string& path) {
  const auto it = webSocketServices.find(path);
  return it == webSocketServices.end() ? nullptr : it->second;
}

// Each step runs only if the one before succeeded, so ec holds the first failure, which is thrown
// before any thread exists.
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
  // Read back from the socket, because with a configured port of 0 the system chooses one.
  boundPort = acceptor.local_endpoint().port();
  // Queued before the loop threads start, so the first accept is set up without competing with
  // them.
  Accept();
  for (const auto& loop : loops)
    ioThreads.emplace_back([context = loop.get()] { context->run(); });
}

void HttpServer::Accept() {
  // A strand on the loop keeps what other threads post to one connection (room messages,
  // answers) in the order they were posted: a loop alone runs what its own thread posts
  // after what came from elsewhere.
  const std::size_t index = nextLoop++ % loops.size();
  auto strand = asio::make_strand(*loops[index]);
  // The new socket is bound to the strand given here, while this callback runs on the acceptor's
  // own loop, so nextLoop and acceptBackoff are used by one thread once the server runs.
  acceptor.async_accept(strand, [this, index](beast::error_code ec, tcp::socket socket) {
    // Stop has closed the acceptor; returning without another Accept ends the chain.
    if (ec == asio::error::operation_aborted || !acceptor.is_open())
      return;
    if (ec && OutOfResources(ec)) {
      PauseAccepting(ec);
      return;
    }
    // An accept that did not run out of resources ends the pause, so the next shortage starts
    // again from the shortest wait.
    if (acceptBackoff.count() > 0) {
      Logger::Log("info", "accept_resumed", {});
      acceptBackoff = std::chrono::milliseconds(0);
    }
    if (ec)
      Logger::Log("warn", "accept_failed", {{"error", ec.message()}});
    else
      OnAccepted(std::move(socket), loopParts[index].get());
    Accept();
  });
}

// Out of descriptors (or kernel memory), accept fails again at once until something
// closes; waiting a little, longer each time, leaves the I/O threads free for the
// connections already open instead of spinning and logging.
void HttpServer::PauseAccepting(const boost::system::error_code& ec) {
  if (acceptBackoff.count() == 0)
    Logger::Log("warn", "accept_paused", {{"error", ec.message()}});
  metrics.Increment("quarzel_accept_paused_total");
  // From zero the waits are 10, 20, 40, 80, 160, 320 and 640 ms, then 1000 ms from there on. The
  // warning above is logged only for the first.
  acceptBackoff = std::min(std::chrono::milliseconds(1000),
                           std::max(std::chrono::milliseconds(10), acceptBackoff * 2));
  acceptPause.expires_after(acceptBackoff);
  acceptPause.async_wait([this](beast::error_code waitEc) {
    if (waitEc || !acceptor.is_open())
      return;
    Accept();
  });
}

void HttpServer::OnAccepted(tcp::socket socket, RequestHandler::LoopPart* part) {
  beast::error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  if (ec)
    return;  // already gone
  std::string address = endpoint.address().to_string();
  // The slot moves into the session and on into a WebSocketSession after an upgrade; its
  // destruction is what lowers the counts.
  std::unique_ptr<ConnectionLimits::Slot> slot = limits->Take(address);
  if (!slot) {
    Refuse(std::move(socket));
    return;
  }
  std::make_shared<HttpSession>(std::move(socket), *this, std::move(address), std::move(slot), part)
      ->Run();
}

void HttpServer::Refuse(tcp::socket socket) {
  metrics.Increment("quarzel_connections_refused_total");
  // Refusals hold no slot, so they have this cap of their own.
  if (refusing.load() >= maxRefusing) {
    beast::error_code ignored;
    socket.close(ignored);  // a flood: not even the 503 is worth a descriptor
    return;
  }
  std::make_shared<RefusedConnection>(std::move(socket), refusing)->Run();
}

bool HttpServer::EnterSlowLane() {
  // The place is taken first and given back if that was one too many: with a queue of 2, the third
  // caller raises the count to 3, is refused and returns it to 2. A configured value below 1
  // counts as 1.
  if (++slowQueued > std::max(config.hashingQueue, 1)) {
    --slowQueued;
    metrics.Increment("quarzel_slow_lane_refused_total");
    return false;
  }
  return true;
}

void HttpServer::LeaveSlowLane() {
  --slowQueued;
}

bool HttpServer::EnterScanLane() {
  // Same scheme as the slow lane, for streamed reads; each success must be matched by one
  // LeaveScanLane.
  if (++scansQueued > std::max(config.scanQueue, 1)) {
    --scansQueued;
    metrics.Increment("quarzel_scan_lane_refused_total");
    return false;
  }
  return true;
}

void HttpServer::LeaveScanLane() {
  --scansQueued;
}

bool HttpServer::BeginRequest() {
  std::lock_guard lock(inFlightMutex);
  // The flag and the count change under the same lock, so once Stop has set stopping no request
  // can join after its wait has begun.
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
  // Wakes Stop, which waits for the count to reach zero.
  inFlightDone.notify_all();
}

// Ends the server in a fixed order: no new requests, a bounded wait for those in flight, then the
// pools, then the loops. It joins the pool and loop threads, so it must not be called from one of
// them. A second caller blocks on stopMutex until the first is done and then returns.
void HttpServer::Stop() {
  std::lock_guard stopLock(stopMutex);
  if (stopped)
    return;
  stopped = true;
  {
    std::lock_guard lock(inFlightMutex);
    stopping = true;
  }
  // The acceptor and its timer are used on their own loop, so they are closed there rather than
  // from this thread.
  asio::post(acceptor.get_executor(), [this] {
    beast::error_code ec;
    acceptor.close(ec);
    acceptPause.cancel();
  });
  for (auto& [path, service] : webSocketServices)
    service->OnShutdown();
  {
    std::unique_lock lock(inFlightMutex);
    // Goes on once the grace time is over, even if some requests have not finished.
    inFlightDone.wait_for(lock, std::chrono::seconds(config.shutdownGraceSeconds),
                          [this] { return inFlight == 0; });
  }
  // Makes producers waiting in Offer give up within about 100 ms; otherwise the join of the scan
  // pool could wait on a slow peer.
  abandonStreams = true;
  // Let the closing frames of WebSocket peers go out before the loop stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // join lets jobs already queued finish. The loops are still running at this point, since those
  // jobs post their answers to them.
  workers->join();
  slowWorkers->join();
  scanWorkers->join();
  for (auto& guard : ioWork)
    guard.reset();
  // Returns from run() even with connections still open; their pending callbacks are not run after
  // this.
  for (const auto& loop : loops)
    loop->stop();
  for (std::thread& t : ioThreads) {
    if (t.joinable())
      t.join();
  }
}

}  // namespace quarzel::server
