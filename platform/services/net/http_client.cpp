/*
 * Sends requests below one base URL and returns each response through `post`. The posted task
 * checks `alive` just before calling `done`, so a response that comes after the client is
 * destroyed is dropped.
 */
#include "platform/services/net/http_client.h"

#include "platform/services/net/http_exchange.h"

namespace quarzel {

HttpClient::HttpClient(NetContext& net, ServiceUrl url, PostToOwner post)
    : net(net), url(std::move(url)), post(std::move(post)), alive(std::make_shared<bool>(true)) {}

HttpClient::~HttpClient() = default;

void HttpClient::Send(HttpRequest request, std::function<void(HttpResponse)> done) {
  // A failed TLS setup blocks only secure URLs. The error still goes through `post`, like any
  // other response.
  if (!net.TlsError().empty() && url.secure) {
    HttpResponse response;
    response.failure = HttpFailure::Tls;
    response.error = net.TlsError();
    post([weak = std::weak_ptr<bool>(alive), done = std::move(done),
          response = std::move(response)]() mutable {
      if (weak.lock())
        done(std::move(response));
    });
    return;
  }
  request.target = url.basePath + request.target;
  // The callback copies `post` and holds no `this`, because the exchange may finish after the
  // client is gone.
  StartHttpExchange(
      net.Io(), net.Tls(), url, std::move(request),
      [post = post, weak = std::weak_ptr<bool>(alive),
       done = std::move(done)](HttpResponse response) mutable {
        post([weak, done = std::move(done), response = std::move(response)]() mutable {
          if (weak.lock())
            done(std::move(response));
        });
      });
}

}  // namespace quarzel
