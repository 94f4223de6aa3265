#pragma once

#include <boost/beast/http.hpp>
#include <string>

namespace quarzel::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Answers one complete HTTP request. Runs on a worker thread and may block on the store.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  virtual HttpResponse Handle(const HttpRequest& request, const std::string& remoteAddress) = 0;
  // Largest body accepted for a request target, decided from the headers alone.
  virtual std::size_t BodyLimit(const std::string& target) const = 0;
  // The route label used in metrics.
  virtual std::string RouteLabel(const std::string& target) const = 0;
};

}  // namespace quarzel::server
