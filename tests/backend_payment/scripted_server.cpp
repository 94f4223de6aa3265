/*
 * Serves scripted answers over real sockets from a background thread. The constructor binds,
 * queues the first accept and then starts the thread; each connection is served to its end before
 * the next accept is queued. A request is recorded under the mutex before the responder is asked,
 * so a client that has its answer will find the request in Requests().
 */
#include "tests/backend_payment/scripted_server.h"

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace payment_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

ScriptedServer::ScriptedServer(Responder responder, asio::ssl::context* tls)
    : responder(std::move(responder)),
      tls(tls),
      acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  // Binding to port 0 lets the system pick a free port, so the number has to be read back.
  port = acceptor.local_endpoint().port();
  // Must be queued before the thread starts: run() returns at once when the context has no work.
  Accept();
  thread = std::thread([this] { io.run(); });
}

ScriptedServer::~ScriptedServer() {
  // An accept is normally still pending, so run() would not return by itself. The join keeps the
  // members alive until the thread has finished with them.
  io.stop();
  thread.join();
}

std::vector<RecordedRequest> ScriptedServer::Requests() {
  std::lock_guard lock(mutex);
  return requests;
}

void ScriptedServer::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      return;
    }
    Serve(std::move(socket));
    Accept();
  });
}

void ScriptedServer::Serve(tcp::socket socket) {
  // Blocking is fine here: the tests send one request at a time.
  auto exchange = [this](auto& stream) {
    beast::error_code ec;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(stream, buffer, request, ec);
    if (ec) {
      return;
    }
    RecordedRequest recorded{
        std::string(request.method_string()), std::string(request.target()), {}, request.body()};
    for (const auto& field : request) {
      recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    {
      // The lock ends before the responder runs, so a responder may call Requests() without
      // deadlock.
      std::lock_guard lock(mutex);
      requests.push_back(recorded);
    }
    const ScriptedReply reply = responder(recorded);
    // 11 stands for HTTP/1.1.
    http::response<http::string_body> response(static_cast<http::status>(reply.status), 11);
    response.body() = reply.body;
    response.keep_alive(false);
    response.prepare_payload();
    http::write(stream, response, ec);
  };
  if (tls == nullptr) {
    exchange(socket);
  } else {
    // The TLS stream borrows the socket, which stays owned here for the shutdown below.
    asio::ssl::stream<tcp::socket&> stream(socket, *tls);
    beast::error_code ec;
    stream.handshake(asio::ssl::stream_base::server, ec);
    if (!ec) {
      exchange(stream);
    }
  }
  beast::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
}

}  // namespace payment_test
