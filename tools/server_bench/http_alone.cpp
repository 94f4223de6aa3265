/*
 * Answers HTTP requests on a loopback port with one fixed body. Loops accepts connections and
 * deals them out in turn to its io_contexts, each run by one thread. A Session then alternates
 * between Read and Write until an error ends it. The constructor stores the body before it starts
 * accepting, because the sessions only refer to it.
 */
#include "tools/server_bench/http_alone.h"

// GCC 12 at -O2 with sanitizers reports a false maybe-uninitialized inside Beast's parser.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <chrono>
#include <thread>
#include <vector>

namespace quarzel::server_bench {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Each pending operation holds a shared_ptr to its session. After an error no new one starts, so
// the last reference goes and the socket closes.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const std::string& body) : stream(std::move(socket)), body(body) {}

  void Read() {
    // Clears the previous request's fields and body. The buffer is kept, as it may already hold
    // the start of the next request.
    request = {};
    stream.expires_after(std::chrono::seconds(30));
    http::async_read(stream, buffer, request,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec)
                         self->Write();
                     });
  }

 private:
  void Write() {
    response = {http::status::ok, request.version()};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.keep_alive(request.keep_alive());
    response.body() = body;
    response.prepare_payload();
    stream.expires_after(std::chrono::seconds(60));
    http::async_write(stream, response,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (!ec)
                          self->Read();
                      });
  }

  beast::tcp_stream stream;
  const std::string& body;
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::response<http::string_body> response;
};

}  // namespace

struct HttpAlone::Loops {
  // Declared first and so destroyed last: destroying the contexts drops sessions that still refer
  // to this text.
  std::string body;
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::size_t next = 0;
  std::vector<std::thread> threads;

  void Accept() {
    // With 4 contexts the connections go to 0, 1, 2, 3 and then 0 again. Only one accept is
    // pending at a time, so the counter needs no lock.
    acceptor->async_accept(asio::make_strand(*contexts[next++ % contexts.size()]),
                           [this](beast::error_code ec, tcp::socket socket) {
                             if (ec)
                               return;
                             std::make_shared<Session>(std::move(socket), body)->Read();
                             Accept();
                           });
  }
};

HttpAlone::HttpAlone(int threads, std::string body) : loops(std::make_unique<Loops>()) {
  loops->body = std::move(body);
  // At least one loop is made, because the acceptor needs a first context.
  for (int i = 0; i < std::max(threads, 1); ++i) {
    loops->contexts.push_back(std::make_unique<asio::io_context>(1));
    // Keeps a loop with no connections from returning.
    loops->work.push_back(asio::make_work_guard(*loops->contexts.back()));
  }
  loops->acceptor = std::make_unique<tcp::acceptor>(
      *loops->contexts.front(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  loops->Accept();
  for (const auto& context : loops->contexts)
    loops->threads.emplace_back([c = context.get()] { c->run(); });
}

HttpAlone::~HttpAlone() {
  // The work guards are still held, so the loops end only when stopped, and the joins must come
  // after.
  for (const auto& context : loops->contexts)
    context->stop();
  for (std::thread& t : loops->threads)
    t.join();
}

std::uint16_t HttpAlone::Port() const {
  return loops->acceptor->local_endpoint().port();
}

}  // namespace quarzel::server_bench
