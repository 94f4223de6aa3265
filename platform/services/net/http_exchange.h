#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <functional>

#include "platform/services/net/http_message.h"
#include "platform/services/net/service_url.h"

namespace quarzel {

// One request on its own connection, run on `io`'s thread. HTTPS checks the certificate
// chain against `tls` and the certificate's name against the host; plain HTTP connects
// only when every address the host resolves to is a loopback address. The whole exchange
// must finish within the request's timeout and the answer's body may not exceed
// maxResponseBytes. `done` runs on `io`'s thread exactly once (not at all if `io` stops).
void StartHttpExchange(boost::asio::io_context& io, boost::asio::ssl::context& tls,
                       const ServiceUrl& url, HttpRequest request,
                       std::function<void(HttpResponse)> done);

}  // namespace quarzel
