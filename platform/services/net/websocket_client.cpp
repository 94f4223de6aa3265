/*
 * Runs a WebSocket over plain TCP or TLS, with one Session object for each connection attempt.
 * Session work is posted to the I/O context and goes from Resolve through connect, an optional TLS
 * handshake and the WebSocket handshake to Opened, after which Read repeats and WriteNext drains
 * the outbox. Failures end in Closed, which reports once. The client keeps the handlers alive and
 * the session holds them weakly, so dropping them silences a session that is still winding down.
 */
#include "platform/services/net/websocket_client.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <type_traits>
#include <variant>

namespace quarzel {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

using PlainWs = websocket::stream<beast::tcp_stream>;
using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

// Lives on the I/O thread; reports through `post` to the owner's handlers, which the
// owner may drop at any time.
class WebSocketClient::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(NetContext& net, ServiceUrl url, std::string path, PostToOwner post,
          WebSocketOptions options, std::weak_ptr<Handlers> handlers, bool* connectedFlag)
      : io(net.Io()),
        resolver(net.Io()),
        deadline(net.Io()),
        url(std::move(url)),
        path(std::move(path)),
        post(std::move(post)),
        options(options),
        handlers(std::move(handlers)),
        connectedFlag(connectedFlag) {
    // The variant starts as monostate and gets its real stream here, so Lowest can rely on one of
    // the two being present. `this->url` is read because the parameter has been moved from.
    if (this->url.secure)
      ws.emplace<SecureWs>(net.Io(), net.Tls());
    else
      ws.emplace<PlainWs>(net.Io());
  }

  // Separate from the constructor because shared_from_this needs a shared_ptr to own the object
  // already. Pending operations hold such a pointer and so keep the session alive.
  void Start() {
    asio::post(io, [self = shared_from_this()] { self->Resolve(); });
  }

  void Send(std::string text) {
    asio::post(io, [self = shared_from_this(), text = std::move(text)]() mutable {
      if (self->closing)
        return;
      self->outbox.push_back(std::move(text));
      if (self->open)
        self->WriteNext();
    });
  }

  void Close() {
    asio::post(io, [self = shared_from_this()] {
      if (self->closing)
        return;
      self->closing = true;
      self->outbox.clear();
      if (!self->open) {
        self->Lowest().cancel();
        self->resolver.cancel();
        return;
      }
      std::visit(
          [&](auto& stream) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
              stream.async_close(websocket::close_code::normal,
                                 [self](beast::error_code) { self->Lowest().close(); });
            }
          },
          self->Stream());
    });
  }

 private:
  using Variant = std::variant<std::monostate, PlainWs, SecureWs>;

  Variant& Stream() { return ws; }
  beast::tcp_stream& Lowest() {
    if (auto* plain = std::get_if<PlainWs>(&ws))
      return beast::get_lowest_layer(*plain);
    return beast::get_lowest_layer(std::get<SecureWs>(ws));
  }

  void Resolve() {
    if (closing)
      return Closed("closed");
    if (!url.secure && !IsLoopbackHost(url.host))
      return Closed("plain ws is only allowed to loopback hosts");
    // One deadline spans resolving, connecting and both handshakes. Opened cancels it, and the
    // `open` test covers an expiry already queued by then.
    deadline.expires_after(options.connectTimeout);
    deadline.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->open)
        return;
      self->timedOut = true;
      // Either the lookup or a socket operation may be the pending step, so both are cancelled;
      // `timedOut` lets Failed name the real cause.
      self->resolver.cancel();
      self->Lowest().cancel();
    });
    resolver.async_resolve(
        url.host, std::to_string(url.port),
        [self = shared_from_this()](beast::error_code ec, const tcp::resolver::results_type& r) {
          self->OnResolve(ec, r);
        });
  }

  void OnResolve(beast::error_code ec, const tcp::resolver::results_type& results) {
    if (ec)
      return Failed("cannot resolve " + url.host + ": " + ec.message());
    // A name such as "localhost" is only text until it is resolved, so the addresses are checked
    // too. One outside loopback refuses the whole list, because async_connect may try any of them.
    if (!url.secure) {
      for (const auto& entry : results) {
        if (!entry.endpoint().address().is_loopback())
          return Failed(url.host + " is not a loopback address; plain ws refused");
      }
    }
    Lowest().async_connect(results,
                           [self = shared_from_this()](beast::error_code e, const tcp::endpoint&) {
                             if (e)
                               return self->Failed("cannot connect: " + e.message());
                             self->AfterConnect();
                           });
  }

  void AfterConnect() {
    if (auto* secure = std::get_if<SecureWs>(&ws)) {
      auto& tls = secure->next_layer();
      // These settings must be in place before the handshake starts. Peer verification checks the
      // certificate chain, and the callback checks that the certificate was issued for this host;
      // without it a valid certificate for another host would pass.
      if (!SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str()))
        return Failed("cannot set the TLS server name");
      tls.set_verify_mode(asio::ssl::verify_peer);
      tls.set_verify_callback(asio::ssl::host_name_verification(url.host));
      tls.async_handshake(asio::ssl::stream_base::client,
                          [self = shared_from_this()](beast::error_code e) {
                            if (e)
                              return self->Failed("TLS handshake failed: " + e.message());
                            self->Handshake();
                          });
      return;
    }
    Handshake();
  }

  void Handshake() {
    std::visit(
        [&](auto& stream) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
            // The WebSocket layer keeps its own timeouts from here on.
            beast::get_lowest_layer(stream).expires_never();
            websocket::stream_base::timeout timeouts{};
            timeouts.handshake_timeout = options.connectTimeout;
            timeouts.idle_timeout = options.idleTimeout;
            // With pings on, a quiet peer that still answers does not run into the idle timeout.
            timeouts.keep_alive_pings = true;
            stream.set_option(timeouts);
            stream.read_message_max(options.maxMessageBytes);
            stream.text(true);
            stream.async_handshake(
                url.HostHeader(), path, [self = shared_from_this()](beast::error_code e) {
                  if (e)
                    return self->Failed("WebSocket handshake failed: " + e.message());
                  self->Opened();
                });
          }
        },
        ws);
  }

  void Opened() {
    deadline.cancel();
    open = true;
    // The flag is set before the handler runs, so code in `opened` already sees the client as
    // connected.
    Report([](WebSocketClient::Handlers& h, bool* flag) {
      *flag = true;
      if (h.opened)
        h.opened();
    });
    Read();
    if (!outbox.empty())
      WriteNext();
  }

  void Read() {
    std::visit(
        [&](auto& stream) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
            stream.async_read(
                buffer, [self = shared_from_this()](beast::error_code e, std::size_t) {
                  if (e)
                    return self->Failed(e == websocket::error::closed
                                            ? "closed by the server"
                                            : "connection lost: " + e.message());
                  // Copied out because the report may run after the buffer has been emptied and
                  // reused.
                  std::string text = beast::buffers_to_string(self->buffer.data());
                  self->buffer.consume(self->buffer.size());
                  self->Report([text = std::move(text)](WebSocketClient::Handlers& h, bool*) {
                    if (h.message)
                      h.message(text);
                  });
                  self->Read();
                });
          }
        },
        ws);
  }

  // A WebSocket stream allows one write at a time. `writing` guards that, so Send and Opened can
  // both call this freely, and each successful write calls it again for the next message.
  void WriteNext() {
    if (writing || outbox.empty() || closing)
      return;
    writing = true;
    std::visit(
        [&](auto& stream) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
            stream.async_write(asio::buffer(outbox.front()),
                               [self = shared_from_this()](beast::error_code e, std::size_t) {
                                 self->writing = false;
                                 if (e)
                                   return self->Failed("sending failed: " + e.message());
                                 if (!self->outbox.empty())
                                   self->outbox.pop_front();
                                 self->WriteNext();
                               });
          }
        },
        ws);
  }

  void Failed(std::string reason) {
    // A timeout reaches this point as a cancelled operation, whose own message would hide the
    // cause. With a 5000 ms limit the reason ends in "within 5000 ms".
    if (timedOut && !open)
      reason = "no connection to " + url.ToText() + " within " +
               std::to_string(options.connectTimeout.count()) + " ms";
    Closed(std::move(reason));
  }

  void Closed(std::string reason) {
    // A pending read and a pending write can both fail on one lost connection; just the first is
    // reported. Closing the socket below also makes what is left fail, and that stops here as
    // well.
    if (ended)
      return;
    ended = true;
    open = false;
    deadline.cancel();
    outbox.clear();
    beast::error_code ignored;
    Lowest().socket().close(ignored);
    Report([reason = closing ? std::string("closed") : std::move(reason)](
               WebSocketClient::Handlers& h, bool* flag) {
      *flag = false;
      if (h.closed)
        h.closed(reason);
    });
  }

  // The handlers are looked up when the posted task runs, not when it is queued, so dropping them
  // also discards reports already on their way. The lock keeps them alive through the call, even
  // if a handler calls Connect or Close on the client.
  template <typename F>
  void Report(F f) {
    post([weak = handlers, flag = connectedFlag, f = std::move(f)]() mutable {
      if (auto h = weak.lock())
        f(*h, flag);
    });
  }

  asio::io_context& io;
  tcp::resolver resolver;
  asio::steady_timer deadline;
  Variant ws;
  ServiceUrl url;
  std::string path;
  PostToOwner post;
  WebSocketOptions options;
  std::weak_ptr<Handlers> handlers;
  // Owned by the client; written only by reports that run while its handlers live.
  bool* connectedFlag;
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;
  bool open = false;
  bool writing = false;
  bool closing = false;
  bool ended = false;
  bool timedOut = false;
};

WebSocketClient::WebSocketClient(NetContext& net, ServiceUrl url, std::string path,
                                 PostToOwner post, WebSocketOptions options)
    : net(net),
      url(std::move(url)),
      path(std::move(path)),
      post(std::move(post)),
      options(options) {}

WebSocketClient::~WebSocketClient() {
  // Dropped first: queued reports then find no handlers and do not write to `connected`, which is
  // about to be destroyed.
  handlers.reset();
  if (session)
    session->Close();
}

void WebSocketClient::Connect(Handlers newHandlers) {
  if (session)
    session->Close();
  // Replacing the old handlers expires the previous session's weak pointer, so its late closing
  // report cannot clear the flag of the new connection.
  handlers = std::make_shared<Handlers>(std::move(newHandlers));
  connected = false;
  session = std::make_shared<Session>(net, url, path, post, options, handlers, &connected);
  session->Start();
}

void WebSocketClient::Send(std::string text) {
  if (session)
    session->Send(std::move(text));
}

void WebSocketClient::Close() {
  if (session)
    session->Close();
  session.reset();
  // With the handlers gone, `closed` is not called for a close the owner asked for.
  handlers.reset();
  connected = false;
}

}  // namespace quarzel
