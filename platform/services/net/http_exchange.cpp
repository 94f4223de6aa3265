/*
 * Carries one HTTP request over its own connection as a chain of asynchronous steps: resolve,
 * connect, TLS handshake if secure, write, read the header, read the body. StartHttpExchange
 * checks the request and posts the start to `io`, so the steps and the deadline timer run as
 * handlers there. Pending handlers hold a shared_ptr to the Exchange, and that is what keeps it
 * alive. Success and failure both end in Finish, which calls `done` once; when the timer has fired
 * first, Fail reports Timeout in place of the error from the cancelled step.
 */
#include "platform/services/net/http_exchange.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <type_traits>

namespace quarzel {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024;

using PlainStream = beast::tcp_stream;
using SecureStream = beast::ssl_stream<beast::tcp_stream>;

// The stream type is fixed at compile time, so `if constexpr` can leave the TLS calls out of the
// plain variant, whose stream has no native_handle or handshake.
template <typename Stream>
class Exchange : public std::enable_shared_from_this<Exchange<Stream>> {
 public:
  static constexpr bool kSecure = std::is_same_v<Stream, SecureStream>;

  Exchange(asio::io_context& io, asio::ssl::context& tls, ServiceUrl url, HttpRequest request,
           std::function<void(HttpResponse)> done)
      : resolver(io),
        stream(MakeStream(io, tls)),
        deadline(io),
        url(std::move(url)),
        request(std::move(request)),
        done(std::move(done)) {}

  // Needs an object owned by a shared_ptr, since shared_from_this throws otherwise. The timer
  // starts before the lookup, so name resolution counts against the timeout too.
  void Run() {
    deadline.expires_after(request.timeout);
    deadline.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      // Finish cancels the timer, which arrives here as an error. If the timer had already expired
      // and its handler was queued, cancelling cannot recall it, and `finished` stops it instead.
      if (ec || self->finished)
        return;
      // Set before the cancels, because the cancelled step then completes with an error and Fail
      // reads this flag. The timer does not know which step is pending, so both resolver and
      // socket are cancelled.
      self->timedOut = true;
      self->resolver.cancel();
      beast::get_lowest_layer(self->stream).cancel();
    });
    resolver.async_resolve(
        url.host, std::to_string(url.port),
        [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type r) {
          self->OnResolve(ec, std::move(r));
        });
  }

 private:
  static Stream MakeStream(asio::io_context& io, asio::ssl::context& tls) {
    if constexpr (kSecure)
      return Stream(io, tls);
    else
      return Stream(io);
  }

  void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (ec)
      return Fail(HttpFailure::Resolve, "cannot resolve " + url.host + ": " + ec.message());
    if constexpr (!kSecure) {
      for (const auto& entry : results) {
        if (!entry.endpoint().address().is_loopback())
          return Fail(HttpFailure::InsecureRefused,
                      url.host + " is not a loopback address; plain http refused");
      }
    }
    beast::get_lowest_layer(stream).async_connect(
        results, [self = this->shared_from_this()](beast::error_code e, const tcp::endpoint&) {
          self->OnConnect(e);
        });
  }

  void OnConnect(beast::error_code ec) {
    if (ec)
      return Fail(HttpFailure::Connect, "cannot connect to " + url.ToText() + ": " + ec.message());
    if constexpr (kSecure) {
      // The server name travels in the first handshake message, where a server with several names
      // picks its certificate by it, so it has to be set before the handshake.
      if (!SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str()))
        return Fail(HttpFailure::Tls, "cannot set the TLS server name");
      // With verify_peer a bad chain fails the handshake instead of being ignored. The callback
      // adds the comparison with the host name, without which a valid certificate for another host
      // would pass.
      stream.set_verify_mode(asio::ssl::verify_peer);
      stream.set_verify_callback(asio::ssl::host_name_verification(url.host));
      stream.async_handshake(
          asio::ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code e) {
            if (e)
              return self->Fail(HttpFailure::Tls,
                                "TLS handshake with " + self->url.host + " failed: " + e.message());
            self->Write();
          });
    } else {
      Write();
    }
  }

  void Write() {
    message.method_string(request.method);
    message.target(request.target);
    message.version(11);
    message.set(http::field::host, url.HostHeader());
    message.set(http::field::user_agent, "quarzel");
    // The connection carries a single exchange and Finish closes it, so the server is told not to
    // keep it open.
    message.set(http::field::connection, "close");
    // `set` replaces an existing field, so a caller's header overrides the defaults above, and of
    // two with the same name the last one is sent.
    for (const auto& [name, value] : request.headers)
      message.set(name, value);
    // PUT and POST come in here even without a body, so that they announce a Content-Length of 0.
    // The body must be in place before prepare_payload, which measures it to fill in that header.
    if (!request.body.empty() || request.method == "PUT" || request.method == "POST" ||
        request.method == "PATCH") {
      if (!request.contentType.empty())
        message.set(http::field::content_type, request.contentType);
      message.body() = std::move(request.body);
      message.prepare_payload();
    }
    http::async_write(
        stream, message, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
          if (ec)
            return self->Fail(HttpFailure::Connect, "sending the request failed: " + ec.message());
          self->Read();
        });
  }

  void Read() {
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(request.maxResponseBytes);
    // The header first, so an announced length over the bound is refused before any body
    // is read; the parser's own limit also covers chunked answers.
    http::async_read_header(
        stream, buffer, parser,
        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
          // A chunked answer has no content_length, so it passes this test and is bounded while
          // the body is read.
          if (!ec && self->parser.content_length() &&
              *self->parser.content_length() > self->request.maxResponseBytes)
            ec = http::error::body_limit;
          if (ec)
            return self->OnRead(ec);
          // Continues with the same buffer and parser, because the header read may already have
          // pulled in the first bytes of the body.
          http::async_read(
              self->stream, self->buffer, self->parser, [self](beast::error_code e, std::size_t) {
                // The bound is inclusive: with a limit of 16384, a body of 16384 bytes is accepted
                // and one of 16385 is not.
                if (!e && self->parser.get().body().size() > self->request.maxResponseBytes)
                  e = http::error::body_limit;
                self->OnRead(e);
              });
        });
  }

  // The two limit errors are picked out before the general case so that they report TooLarge, not
  // Protocol. An HTTP error status is no failure here: a 404 leaves `failure` at None and is
  // delivered as an answer.
  void OnRead(beast::error_code ec) {
    if (ec == http::error::body_limit)
      return Fail(HttpFailure::TooLarge, "the answer is larger than " +
                                             std::to_string(request.maxResponseBytes) + " bytes");
    if (ec == http::error::header_limit)
      return Fail(HttpFailure::TooLarge, "the answer's headers are too large");
    if (ec)
      return Fail(HttpFailure::Protocol, "reading the answer failed: " + ec.message());
    auto& answer = parser.get();
    HttpResponse response;
    response.status = static_cast<int>(answer.result_int());
    response.contentType = std::string(answer[http::field::content_type]);
    response.body = std::move(answer.body());
    Finish(std::move(response));
  }

  // A timeout wins over the step's own reason: a handshake cancelled after 15000 ms arrives as Tls
  // but is delivered as Timeout, with "within 15000 ms" in the text.
  void Fail(HttpFailure failure, std::string error) {
    HttpResponse response;
    response.failure = timedOut ? HttpFailure::Timeout : failure;
    response.error = timedOut ? "no answer from " + url.ToText() + " within " +
                                    std::to_string(request.timeout.count()) + " ms"
                              : std::move(error);
    Finish(std::move(response));
  }

  void Finish(HttpResponse response) {
    if (finished)
      return;
    // Set before the timer and socket are cancelled, so that a handler which still runs afterwards
    // finds the exchange over.
    finished = true;
    deadline.cancel();
    beast::error_code ignored;
    // Finish also runs when no connection was made, and shutdown then reports an error that
    // changes nothing.
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream).close();
    // Moved to a local so that whatever the callback captured is released on return, even if a
    // leftover handler keeps the Exchange alive longer.
    auto callback = std::move(done);
    callback(std::move(response));
  }

  tcp::resolver resolver;
  Stream stream;
  asio::steady_timer deadline;
  ServiceUrl url;
  HttpRequest request;
  std::function<void(HttpResponse)> done;
  // The message, parser and buffer are members because the asynchronous calls use them by
  // reference until they complete.
  http::request<http::string_body> message;
  http::response_parser<http::string_body> parser;
  beast::flat_buffer buffer;
  bool timedOut = false;
  bool finished = false;
};

}  // namespace

// Refusals are posted as well, so `done` does not run inside this call and the caller sees one
// order of events for success and failure.
void StartHttpExchange(asio::io_context& io, asio::ssl::context& tls, const ServiceUrl& url,
                       HttpRequest request, std::function<void(HttpResponse)> done) {
  // The target goes into the request line as it is, where a space or line break would end it
  // early: "/a b" is refused, "/a%20b" passes.
  if (request.target.empty() || request.target.front() != '/' ||
      request.target.find_first_of("\r\n ") != std::string::npos) {
    HttpResponse response;
    response.failure = HttpFailure::InvalidRequest;
    response.error = "invalid request target";
    asio::post(io, [done = std::move(done), response = std::move(response)]() mutable {
      done(std::move(response));
    });
    return;
  }
  // Judges the host as written, before any lookup; OnResolve later checks the addresses it
  // resolves to.
  if (!url.secure && !IsLoopbackHost(url.host)) {
    HttpResponse response;
    response.failure = HttpFailure::InsecureRefused;
    response.error = "plain http is only allowed to loopback hosts";
    asio::post(io, [done = std::move(done), response = std::move(response)]() mutable {
      done(std::move(response));
    });
    return;
  }
  // `url` is copied because the caller's reference may be gone when this runs. `io` and `tls` are
  // held by reference and must outlive the exchange. No pointer to the Exchange is kept here; the
  // handlers started by Run own it.
  asio::post(io, [&io, &tls, url, request = std::move(request), done = std::move(done)]() mutable {
    if (url.secure) {
      std::make_shared<Exchange<SecureStream>>(io, tls, url, std::move(request), std::move(done))
          ->Run();
    } else {
      std::make_shared<Exchange<PlainStream>>(io, tls, url, std::move(request), std::move(done))
          ->Run();
    }
  });
}

}  // namespace quarzel
