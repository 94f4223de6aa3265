#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quarzel::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using HttpRequestHeader = boost::beast::http::request_header<>;

// A body too large to build whole: produced piece by piece on the server's scan threads and
// sent in chunks as it comes, so that memory holds a few pieces, never the body.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // Calls `send` with each piece in order. `send` waits while the peer is behind and
  // returns false once the answer cannot go on (the peer is gone, the server stops); then
  // Produce returns soon. An exception cuts the answer short, which the peer sees as an
  // incomplete body (the status line went out with the first piece).
  virtual void Produce(const std::function<bool(std::string)>& send) = 0;
};

struct HandlerAnswer {
  HttpResponse response;  // with a stream, only its status and headers are used
  std::unique_ptr<BodyStream> stream;
};

// Answers one complete HTTP request. Runs on a worker thread and may block on the store.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  virtual HttpResponse Handle(const HttpRequest& request, const std::string& remoteAddress) = 0;
  // What the server sends: the response, or its head and a stream for a large body.
  virtual HandlerAnswer Answer(const HttpRequest& request, const std::string& remoteAddress) {
    return {Handle(request, remoteAddress), nullptr};
  }
  // What the handler keeps for one I/O loop (database connections that loop waits on).
  // Made before the loop runs, dropped after it has stopped.
  class LoopPart {
   public:
    virtual ~LoopPart() = default;
  };
  virtual std::unique_ptr<LoopPart> ForLoop(boost::asio::io_context& loop) {
    (void)loop;
    return nullptr;
  }
  using QuickDone = std::function<void(std::optional<HandlerAnswer>)>;
  // Runs on an I/O thread, before Answer, with what ForLoop made for that thread's loop
  // (maybe nullptr). True when it takes the request on: `done` is then called once on this
  // thread with the answer (at once, or once the store has answered without the thread
  // waiting meanwhile), or with nullopt when Answer must give it on a worker after all; the
  // caller keeps `request` alive until then. False: Answer runs on a worker. Must never
  // block; every other request of the thread waits meanwhile.
  virtual bool Quick(const HttpRequest& request, LoopPart* part, QuickDone done) {
    (void)request;
    (void)part;
    (void)done;
    return false;
  }
  // Largest body accepted for a request target, decided from the headers alone.
  virtual std::size_t BodyLimit(const std::string& target) const = 0;
  // The route label used in metrics.
  virtual std::string RouteLabel(const std::string& target) const = 0;

  // Bodies that may be longer than this are first shown to Admit.
  static constexpr std::size_t admitAbove = std::size_t{16} * 1024;
  // Decides from the headers alone whether a large body is worth reading: an answer
  // refuses the request before its body is read. Runs on a worker thread.
  virtual std::optional<HttpResponse> Admit(const HttpRequestHeader& header,
                                            const std::string& remoteAddress) {
    (void)header;
    (void)remoteAddress;
    return std::nullopt;
  }
  // Who opens a WebSocket, from the upgrade request's headers. Runs on a worker thread.
  struct UpgradeIdentity {
    std::string account;    // empty without a player's token
    std::string tokenHash;  // of that token, so the socket can end with its session
  };
  // A refusal (a token that is not valid is refused here as everywhere), or who it is.
  virtual std::variant<HttpResponse, UpgradeIdentity> IdentifyUpgrade(
      const HttpRequestHeader& header, const std::string& remoteAddress) {
    (void)header;
    (void)remoteAddress;
    return UpgradeIdentity{};
  }

  // True for requests answered on the server's own small pool with a bounded queue
  // (password hashing), so that a flood of them cannot take every worker.
  virtual bool SlowLane(const std::string& target) const {
    (void)target;
    return false;
  }
};

}  // namespace quarzel::server
