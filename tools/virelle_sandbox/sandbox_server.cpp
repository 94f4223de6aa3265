#include "tools/virelle_sandbox/sandbox_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

namespace virelle {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct SandboxServer::Shared {
  SandboxApi& api;
  LogSink log;
  std::size_t connections = 0;
};

namespace {

constexpr std::chrono::seconds kIdleTimeout{30};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<SandboxServer::Shared> shared)
      : stream(std::move(socket)), shared(std::move(shared)) {
    ++this->shared->connections;
  }
  ~Session() { --shared->connections; }

  void Read() {
    parser.emplace();
    parser->header_limit(SandboxServer::kMaxHeaderBytes);
    parser->body_limit(SandboxServer::kMaxBodyBytes);
    stream.expires_after(kIdleTimeout);
    http::async_read(
        stream, buffer, *parser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      return Close();
    }
    if (ec) {
      // Over-long headers or body, or not HTTP at all: say so once and hang up.
      const bool tooLarge = ec == http::error::body_limit || ec == http::error::header_limit ||
                            ec == http::error::buffer_overflow;
      ApiAnswer answer{tooLarge ? 413u : 400u,
                       std::string(R"({"success":false,"message":")") +
                           (tooLarge ? "The request is too large" : "The request is malformed") +
                           "\"}"};
      shared->log("rejected a request: " + ec.message());
      return Write(answer, false);
    }
    const auto& message = parser->get();
    ApiRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.bodyBytes = message.body().size();
    const ApiAnswer answer = shared->api.Handle(request);
    // The query carries passwords, so only the path is logged.
    const auto path = request.target.substr(0, request.target.find('?'));
    shared->log(request.method + " " + path.substr(0, 100) + " -> " +
                std::to_string(answer.status));
    Write(answer, message.keep_alive());
  }

  void Write(const ApiAnswer& answer, bool keepAlive) {
    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.status), 11);
    response->set(http::field::server, "virelle-sandbox");
    response->set(http::field::content_type, "application/json");
    response->body() = answer.body;
    response->keep_alive(keepAlive);
    response->prepare_payload();
    stream.expires_after(kIdleTimeout);
    http::async_write(
        stream, *response,
        [self = shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
          if (ec || !keepAlive) {
            return self->Close();
          }
          self->Read();
        });
  }

  void Close() {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.close();
  }

  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  std::shared_ptr<SandboxServer::Shared> shared;
};

}  // namespace

SandboxServer::SandboxServer(asio::io_context& io, SandboxApi& api, LogSink log)
    : io(io), acceptor(io), shared(std::make_shared<Shared>(Shared{api, std::move(log), 0})) {}

std::string SandboxServer::Listen(const std::string& bindAddress, std::uint16_t port) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(bindAddress, ec);
  if (ec) {
    return "not an IP address: " + bindAddress;
  }
  const tcp::endpoint endpoint(address, port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  }
  if (!ec) {
    acceptor.bind(endpoint, ec);
  }
  if (!ec) {
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) {
    return "cannot listen on " + bindAddress + ":" + std::to_string(port) + ": " + ec.message();
  }
  Accept();
  return "";
}

std::uint16_t SandboxServer::Port() const {
  boost::system::error_code ec;
  const auto endpoint = acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void SandboxServer::Stop() {
  boost::system::error_code ignored;
  acceptor.close(ignored);
}

void SandboxServer::Accept() {
  acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
      return;
    }
    if (!ec) {
      if (shared->connections >= kMaxConnections) {
        boost::system::error_code ignored;
        socket.close(ignored);
      } else {
        std::make_shared<Session>(std::move(socket), shared)->Read();
      }
    }
    Accept();
  });
}

}  // namespace virelle
