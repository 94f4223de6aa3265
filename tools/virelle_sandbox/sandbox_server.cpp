/*
 * Accepts TCP connections, reads HTTP requests from them and sends back the JSON answers that
 * SandboxApi gives. An accepted socket becomes a Session if the caps admit it, a Refusal if they
 * do not, or is closed at once when too many refusals are already under way. A Session loops
 * through read, answer and write until an error or a request without keep-alive ends it. Only the
 * API call runs on the worker pool; its result is posted back to the stream's executor, so socket
 * work, logging and the counters in Shared need no lock. Sessions and refusals live only through
 * the shared_ptr captured in their pending handlers.
 */
#include "tools/virelle_sandbox/sandbox_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

#include "tools/virelle_sandbox/connection_caps.h"

namespace virelle {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Sessions and refusals hold this by shared_ptr because their destructors still adjust the counts,
// possibly after the server object is gone. The API and the pool are mere references, so holding
// Shared does not keep them alive.
struct SandboxServer::Shared {
  SandboxApi& api;
  LogSink log;
  boost::asio::thread_pool& workers;
  ServerLimits limits;
  ConnectionCaps connections;  // these two are touched on the I/O thread only
  std::size_t refusing = 0;
};

namespace {

// Refusals get their own ceiling because they hold sockets outside the connection caps.
constexpr std::size_t kMaxRefusing = 32;

// The text goes into the JSON unescaped, so pass only literals without quotes or backslashes.
// Message(400, "The request is malformed") gives {"success":false,"message":"The request is
// malformed"}.
ApiAnswer Message(unsigned status, const char* text) {
  return {status, std::string(R"({"success":false,"message":")") + text + "\"}"};
}

std::shared_ptr<http::response<http::string_body>> Response(const ApiAnswer& answer,
                                                            bool keepAlive) {
  auto response = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(answer.status), 11);
  response->set(http::field::server, "virelle-sandbox");
  response->set(http::field::content_type, "application/json");
  response->body() = answer.body;
  response->keep_alive(keepAlive);
  // Derives Content-Length from the body, so it has to come after the body is set.
  response->prepare_payload();
  return response;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  // `address` has been admitted to the connection caps; the session gives its place back.
  Session(tcp::socket socket, std::shared_ptr<SandboxServer::Shared> shared, std::string address)
      : stream(std::move(socket)), shared(std::move(shared)), address(std::move(address)) {}
  ~Session() { shared->connections.Release(address); }

  void Read() {
    // A parser handles a single message, so each request on a kept-alive connection needs a new
    // one, with its limits set again.
    parser.emplace();
    parser->header_limit(SandboxServer::kMaxHeaderBytes);
    parser->body_limit(SandboxServer::kMaxBodyBytes);
    // The previous read may have taken in the start of a pipelined request. Waiting for new bytes
    // here could stall, since the client may have nothing more to send.
    if (buffer.size() > 0) {
      return ReadRequest();
    }
    // Waiting for a request to begin may take a while; once it has, it must arrive soon.
    stream.expires_after(shared->limits.idleTime);
    stream.async_read_some(buffer.prepare(1024),
                           [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                             if (ec) {
                               return self->Close();
                             }
                             self->buffer.commit(n);
                             self->ReadRequest();
                           });
  }

 private:
  void ReadRequest() {
    stream.expires_after(shared->limits.requestTime);
    http::async_read(
        stream, buffer, *parser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    // A client that hangs up, even halfway through a request, is let go without an answer.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == beast::error::timeout || ec == asio::error::connection_reset ||
        ec == asio::error::operation_aborted) {
      return Close();
    }
    if (ec) {
      // Over-long headers or body, or not HTTP at all: say so once and hang up.
      const bool tooLarge = ec == http::error::body_limit || ec == http::error::header_limit ||
                            ec == http::error::buffer_overflow;
      shared->log("rejected a request: " + ec.message());
      // After a parse error there is no telling where the next request would begin, so the
      // connection cannot be kept.
      return Write(tooLarge ? Message(413, "The request is too large")
                            : Message(400, "The request is malformed"),
                   false);
    }
    const auto& message = parser->get();
    // The worker gets copies of the strings, so it never touches the parser or the buffer. Of the
    // body, only the size is handed on.
    auto request = std::make_shared<ApiRequest>();
    request->method = std::string(message.method_string());
    request->target = std::string(message.target());
    for (const auto& field : message) {
      request->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request->bodyBytes = message.body().size();
    request->remoteAddress = address;
    const bool keepAlive = message.keep_alive();
    stream.expires_never();
    asio::post(shared->workers, [self = shared_from_this(), request, keepAlive]() mutable {
      ApiAnswer answer;
      // An exception that escapes a pool task would terminate the process, so it becomes a 500 for
      // this one client.
      try {
        answer = self->shared->api.Handle(*request);
      } catch (const std::exception&) {
        answer = Message(500, "The sandbox failed to answer");
      }
      // The worker hands its reference on: were it the last one left, the session would end
      // here, off the I/O thread that alone counts the connections.
      auto executor = self->stream.get_executor();
      asio::post(executor, [self = std::move(self), request, keepAlive, answer] {
        // The query carries passwords, so only the path is logged.
        const auto path = request->target.substr(0, request->target.find('?'));
        self->shared->log(request->method + " " + path.substr(0, 100) + " -> " +
                          std::to_string(answer.status));
        self->Write(answer, keepAlive);
      });
    });
  }

  void Write(const ApiAnswer& answer, bool keepAlive) {
    auto response = Response(answer, keepAlive);
    stream.expires_after(shared->limits.idleTime);
    // async_write keeps only a reference to the message, so the handler captures the response to
    // hold it until the write ends.
    http::async_write(
        stream, *response,
        [self = shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
          if (ec || !keepAlive) {
            return self->Close();
          }
          self->Read();
        });
  }

  // Does not itself free the place in the caps: that happens in the destructor, once the last
  // handler drops its reference.
  void Close() {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.close();
  }

  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  std::shared_ptr<SandboxServer::Shared> shared;
  std::string address;
};

// Over a connection cap: a short 503 so the client knows to come back, then close.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  Refusal(tcp::socket socket, std::shared_ptr<SandboxServer::Shared> shared)
      : stream(std::move(socket)), shared(std::move(shared)) {
    // Needs this->, as the plain name means the constructor's parameter, which has just been moved
    // from and is null.
    ++this->shared->refusing;
  }
  ~Refusal() { --shared->refusing; }

  void Run() {
    response = Response(Message(503, "Too many connections; try again later"), false);
    // A client that is slow to take the answer holds one of the refusal slots for two seconds at
    // most.
    stream.expires_after(std::chrono::seconds(2));
    http::async_write(stream, *response,
                      [self = shared_from_this()](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                        self->stream.close();
                      });
  }

 private:
  beast::tcp_stream stream;
  std::shared_ptr<SandboxServer::Shared> shared;
  std::shared_ptr<http::response<http::string_body>> response;
};

}  // namespace

// The pool is declared before the shared state in the class, so it already exists when Shared
// binds a reference to it.
SandboxServer::SandboxServer(asio::io_context& io, SandboxApi& api, LogSink log,
                             const ServerLimits& limits)
    : io(io),
      acceptor(io),
      shared(std::make_shared<Shared>(
          Shared{api, std::move(log), workers, limits,
                 ConnectionCaps(limits.maxConnections, limits.maxConnectionsPerAddress), 0})) {}

SandboxServer::~SandboxServer() {
  Stop();
  // Waits for requests already given to the pool, since their tasks use the API and the pool.
  workers.join();
}

std::string SandboxServer::Listen(const std::string& bindAddress, std::uint16_t port) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(bindAddress, ec);
  if (ec) {
    return "not an IP address: " + bindAddress;
  }
  const tcp::endpoint endpoint(address, port);
  // Each step runs only if the one before succeeded, so ec still holds the first failure at the
  // end. The address reuse option must be set before bind to have an effect on it.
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
  // Only queues the first accept; nothing is served until the io_context runs.
  Accept();
  return "";
}

// Asks the socket itself, so after listening on port 0 this gives the port the system picked.
// Returns 0 when the acceptor is not open.
std::uint16_t SandboxServer::Port() const {
  boost::system::error_code ec;
  const auto endpoint = acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

// Ends the accept loop by aborting the pending accept. Sessions already open carry on.
void SandboxServer::Stop() {
  boost::system::error_code ignored;
  acceptor.close(ignored);
}

void SandboxServer::Accept() {
  acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
    // An aborted accept returns before any member is touched, because the handler holds a bare
    // this. Other errors fall through to the next accept, so one failed connection does not end
    // the loop.
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
      return;
    }
    if (!ec) {
      boost::system::error_code unknown;
      const auto endpoint = socket.remote_endpoint(unknown);
      std::string address = unknown ? "unknown" : endpoint.address().to_string();
      if (shared->connections.Admit(address)) {
        std::make_shared<Session>(std::move(socket), shared, std::move(address))->Read();
      } else if (shared->refusing < kMaxRefusing) {
        std::make_shared<Refusal>(std::move(socket), shared)->Run();
      } else {
        boost::system::error_code ignored;
        socket.close(ignored);
      }
    }
    Accept();
  });
}

}  // namespace virelle
