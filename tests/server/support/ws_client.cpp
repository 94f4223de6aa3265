#include "tests/server/support/ws_client.h"

// GCC 12 at -O2 with sanitizers reports a false maybe-uninitialized inside Beast's
// response parser (a boost::optional it always sets before reading).
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#pragma GCC diagnostic pop

namespace quarzel::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct WsClient::Impl {
  // Declared before `ws`, which is built on it and must be destroyed first.
  asio::io_context ioc;
  websocket::stream<beast::tcp_stream> ws{ioc};
  beast::flat_buffer buffer;
  bool closed = false;
  // A read may stay outstanding across calls when a wait ended without closing.
  bool reading = false;
  std::optional<std::string> arrived;

  // With `closeOnTimeout` the connection is closed when nothing arrives in time;
  // otherwise the read stays pending for the next call.
  std::optional<std::string> Read(std::chrono::milliseconds timeout, bool closeOnTimeout = true) {
    if (closed)
      return std::nullopt;
    // Beast allows only one outstanding read per stream, so a read left over from an earlier
    // TryReceive is continued, not started again.
    if (!reading) {
      reading = true;
      // The handler runs only inside run_for below, on the calling thread, so these fields need no
      // lock.
      ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
        reading = false;
        if (ec) {
          closed = true;
          return;
        }
        arrived = beast::buffers_to_string(buffer.data());
        // async_read appends to the buffer; without this the next message would begin with the old
        // one.
        buffer.consume(buffer.size());
      });
    }
    // An io_context that ran out of work stays stopped, and run_for would return at once without
    // the restart.
    ioc.restart();
    // Returns early when the read completes, since no other work is queued.
    ioc.run_for(timeout);
    std::optional<std::string> result = std::move(arrived);
    // A moved-from optional still holds a value; without the reset, the next call that times out
    // would return it as a message.
    arrived.reset();
    if (!result && !closed && closeOnTimeout) {
      beast::error_code ec;
      beast::get_lowest_layer(ws).socket().close(ec);
      closed = true;
    }
    return result;
  }
};

WsClient::WsClient(std::uint16_t port, const std::string& target, const std::string& from,
                   const std::vector<std::pair<std::string, std::string>>& headers)
    : impl(std::make_unique<Impl>()) {
  if (from != "127.0.0.1") {
    // Otherwise connect picks the source itself, as it always did: a bound port cannot be
    // shared with other connections while it waits out TIME_WAIT.
    asio::ip::tcp::socket& socket = beast::get_lowest_layer(impl->ws).socket();
    socket.open(asio::ip::tcp::v4());
    socket.bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
  }
  beast::get_lowest_layer(impl->ws).connect(
      asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  impl->ws.set_option(
      websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (const auto& [name, value] : headers)
          request.set(name, value);
      }));
  impl->ws.handshake("127.0.0.1", target);
  beast::get_lowest_layer(impl->ws).expires_never();
}

WsClient::~WsClient() {
  if (!impl->closed) {
    beast::error_code ec;
    beast::get_lowest_layer(impl->ws).socket().close(ec);
  }
}

void WsClient::Send(const nlohmann::json& message) {
  SendText(message.dump());
}

void WsClient::SendText(const std::string& text) {
  impl->ws.text(true);
  impl->ws.write(asio::buffer(text));
}

void WsClient::Ping() {
  impl->ws.ping({});
}

std::optional<nlohmann::json> WsClient::Receive(std::chrono::milliseconds timeout) {
  const std::optional<std::string> text = impl->Read(timeout);
  if (!text)
    return std::nullopt;
  // Text that is not JSON gives a discarded value instead of an exception, so nullopt still means
  // that no message came.
  return nlohmann::json::parse(*text, nullptr, false);
}

std::optional<nlohmann::json> WsClient::TryReceive(std::chrono::milliseconds timeout) {
  const std::optional<std::string> text = impl->Read(timeout, false);
  if (!text)
    return std::nullopt;
  return nlohmann::json::parse(*text, nullptr, false);
}

bool WsClient::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!impl->closed && std::chrono::steady_clock::now() < deadline) {
    impl->Read(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
  }
  return impl->closed;
}

}  // namespace quarzel::server::testing
