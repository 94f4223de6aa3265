#pragma once

#include <boost/beast/http.hpp>
#include <cstddef>
#include <optional>
#include <string>

namespace quarzel::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using HttpRequestHeader = boost::beast::http::request_header<>;

// Answers one complete HTTP request. Runs on a worker thread and may block on the store.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  virtual HttpResponse Handle(const HttpRequest& request, const std::string& remoteAddress) = 0;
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
  // True for requests answered on the server's own small pool with a bounded queue
  // (password hashing), so that a flood of them cannot take every worker.
  virtual bool SlowLane(const std::string& target) const {
    (void)target;
    return false;
  }
};

}  // namespace quarzel::server
