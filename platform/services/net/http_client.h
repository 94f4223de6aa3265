#pragma once

#include <functional>
#include <memory>

#include "platform/services/net/http_message.h"
#include "platform/services/net/net_context.h"
#include "platform/services/net/service_url.h"

namespace quarzel {

// Requests to one service. The exchange runs on the NetContext thread; `done` is handed to
// `post`, so it runs on the caller's thread. Completions that arrive after the client is
// destroyed are dropped.
class HttpClient {
 public:
  HttpClient(NetContext& net, ServiceUrl url, PostToOwner post);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const ServiceUrl& Url() const { return url; }
  // `request.target` is relative to the service's base path.
  void Send(HttpRequest request, std::function<void(HttpResponse)> done);

 private:
  NetContext& net;
  ServiceUrl url;
  PostToOwner post;
  std::shared_ptr<bool> alive;
};

}  // namespace quarzel
