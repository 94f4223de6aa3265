/*
 * Carries out one HTTP POST as a chain of asynchronous steps: resolve, connect, handshake for
 * https, write, read the header, read the body. Each step's handler holds a shared_ptr to the
 * exchange, which keeps the object alive while a step is pending. A failing step goes to Fail and
 * a complete answer comes from OnRead; both end in Finish, which hands the result to `done`. One
 * template serves plain and TLS streams, with the TLS parts chosen at compile time.
 */
#include "backend/payment/payment_exchange.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quarzel::payment {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using PlainStream = beast::tcp_stream;
using SecureStream = beast::ssl_stream<beast::tcp_stream>;

// Caps the header separately from the body; a longer one makes the header read fail, and OnHeader
// reports it.
constexpr std::uint32_t kMaxAnswerHeaderBytes = 16 * 1024;

// Must be owned by a shared_ptr before Run is called, because the steps use shared_from_this,
// which does not work inside a constructor. Run is called once per object.
template <typename Stream>
class Exchange : public std::enable_shared_from_this<Exchange<Stream>> {
 public:
  // Copies what it needs from `request` and `host`, so the caller's objects may go away while the
  // exchange is still running.
  Exchange(Stream stream, asio::io_context& io, const PaymentHost& host,
           const PaymentRequest& request, std::chrono::milliseconds timeout,
           std::function<void(PaymentAnswer)> done)
      : stream(std::move(stream)),
        resolver(io),
        host(host),
        timeout(timeout),
        done(std::move(done)) {
    message.method(http::verb::post);
    message.target(request.target);
    message.version(11);
    message.set(http::field::host, host.HostHeader());
    // insert keeps a repeated name as a further field, where set would replace the earlier one.
    for (const auto& [name, value] : request.headers) {
      message.insert(name, value);
    }
    // States the empty body outright, so the server does not wait for one.
    message.set(http::field::content_length, "0");
    message.set(http::field::connection, "close");
    parser.body_limit(kMaxAnswerBytes);
    parser.header_limit(kMaxAnswerHeaderBytes);
  }

  void Run() {
    if constexpr (std::is_same_v<Stream, SecureStream>) {
      // The name the certificate must carry, and the name sent for virtual hosting.
      beast::error_code ec;
      // verify_peer turns on the check of the certificate chain; the callback adds the check of
      // the name. Both are needed, since a valid chain alone could belong to another host.
      stream.set_verify_mode(asio::ssl::verify_peer, ec);
      if (!ec) {
        stream.set_verify_callback(asio::ssl::host_name_verification(host.host), ec);
      }
      if (ec) {
        return Fail("could not set up certificate checks: " + ec.message());
      }
      // Server names are host names only; an address literal is sent without one.
      boost::system::error_code notAddress;
      // Parsing fails for a name such as localhost, which sets notAddress and lets the server name
      // be sent.
      asio::ip::make_address(host.host, notAddress);
      if (notAddress && !SSL_set_tlsext_host_name(stream.native_handle(), host.host.c_str())) {
        return Fail("could not set the TLS server name");
      }
    }
    resolver.async_resolve(host.host, std::to_string(host.port),
                           [self = this->shared_from_this()](beast::error_code ec,
                                                             tcp::resolver::results_type results) {
                             self->OnResolve(ec, results);
                           });
  }

 private:
  void OnResolve(beast::error_code ec, const tcp::resolver::results_type& results) {
    if (ec) {
      return Fail("could not resolve " + host.host + ": " + ec.message());
    }
    // The connection is made to this filtered list and not to the name, so no second lookup can
    // bring in another address. With plain http, a name that resolves to one loopback and one
    // network address is tried on the loopback address only.
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results) {
      // Plain HTTP carries the credentials unencrypted, so it may never leave this machine,
      // whatever a name resolves to.
      if (host.secure || entry.endpoint().address().is_loopback()) {
        endpoints.push_back(entry.endpoint());
      }
    }
    // A successful lookup gives at least one entry, so an empty list means that the plain http
    // filter removed them all.
    if (endpoints.empty()) {
      return Fail("no loopback address for " + host.host + "; plain http is only for loopback");
    }
    // The deadline is renewed for each step from here on. With https there are five (connect,
    // handshake, write, header, body), so a timeout of 10 seconds allows up to 50 in all, besides
    // the lookup. An expired deadline ends the pending step with an error.
    beast::get_lowest_layer(stream).expires_after(timeout);
    beast::get_lowest_layer(stream).async_connect(
        endpoints, [self = this->shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
          self->OnConnect(ec);
        });
  }

  void OnConnect(beast::error_code ec) {
    if (ec) {
      return Fail("could not connect: " + ec.message());
    }
    // A plain stream has no async_handshake, so this branch must be discarded at compile time.
    if constexpr (std::is_same_v<Stream, SecureStream>) {
      beast::get_lowest_layer(stream).expires_after(timeout);
      stream.async_handshake(asio::ssl::stream_base::client,
                             [self = this->shared_from_this()](beast::error_code ec) {
                               if (ec) {
                                 return self->Fail("TLS handshake failed: " + ec.message());
                               }
                               self->Write();
                             });
    } else {
      Write();
    }
  }

  void Write() {
    beast::get_lowest_layer(stream).expires_after(timeout);
    // The write refers to `message` until it completes, which is why the message is a member and
    // not a local.
    http::async_write(stream, message,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) {
                          return self->Fail("could not send: " + ec.message());
                        }
                        self->Read();
                      });
  }

  // Reads the header on its own so that OnHeader can judge the declared length before reading on.
  // Body bytes that arrive early stay in `buffer`, so the second read must use the same buffer and
  // parser.
  void Read() {
    beast::get_lowest_layer(stream).expires_after(timeout);
    http::async_read_header(stream, buffer, parser,
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->OnHeader(ec);
                            });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) {
      return Fail("could not read the answer: " + ec.message());
    }
    // Checked here as well: this Beast's parser lets a declared Content-Length past its
    // body limit.
    const auto length = parser.content_length();
    // A declared length of 65536 passes and 65537 fails. An answer without a declared length, such
    // as a chunked one, is left to the parser's body limit.
    if (length && *length > kMaxAnswerBytes) {
      return Fail("the answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes");
    }
    beast::get_lowest_layer(stream).expires_after(timeout);
    http::async_read(
        stream, buffer, parser,
        [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec) {
      return Fail("could not read the answer: " + ec.message());
    }
    PaymentAnswer answer;
    // Says only that a whole answer arrived; a 404 also counts here, and PaymentAnswer::Succeeded
    // looks at the status.
    answer.transportOk = true;
    answer.status = parser.get().result_int();
    answer.body = std::move(parser.get().body());
    // The answer is already complete, so an error while closing changes nothing.
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    Finish(std::move(answer));
  }

  void Fail(std::string reason) {
    PaymentAnswer answer;
    answer.transportError = std::move(reason);
    Finish(std::move(answer));
  }

  void Finish(PaymentAnswer answer) {
    if (done) {
      // `done` is emptied before the call, so a second Finish would do nothing. The explicit
      // nullptr is needed because a moved-from std::function may still hold something.
      auto callback = std::move(done);
      done = nullptr;
      callback(std::move(answer));
    }
  }

  Stream stream;
  tcp::resolver resolver;
  PaymentHost host;
  std::chrono::milliseconds timeout;
  std::function<void(PaymentAnswer)> done;
  http::request<http::empty_body> message;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
};

}  // namespace

// `done` can run before this function returns, when TLS setup or the first step fails at once.
// After Run returns, only the pending handler keeps the exchange alive.
void StartPaymentExchange(asio::io_context& io, asio::ssl::context& tls, const PaymentHost& host,
                          const PaymentRequest& request, std::chrono::milliseconds timeout,
                          std::function<void(PaymentAnswer)> done) {
  if (!host.secure) {
    std::make_shared<Exchange<PlainStream>>(PlainStream(io), io, host, request, timeout,
                                            std::move(done))
        ->Run();
    return;
  }
  // Making a TLS stream can throw; the caller gets a failed answer instead.
  std::optional<SecureStream> stream;
  // The optional lets the stream outlive the try block, so the block covers only making the stream
  // and not the exchange that follows.
  try {
    stream.emplace(io, tls);
  } catch (const std::exception& error) {
    PaymentAnswer answer;
    answer.transportError = std::string("could not start TLS: ") + error.what();
    done(std::move(answer));
    return;
  }
  std::make_shared<Exchange<SecureStream>>(std::move(*stream), io, host, request, timeout,
                                           std::move(done))
      ->Run();
}

}  // namespace quarzel::payment
