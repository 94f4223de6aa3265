/*
 * Drives one WebSocket connection through chained asynchronous calls. Start connects and shakes
 * hands, then Read re-arms itself after each frame and OnText answers set-up replies or records a
 * latency. SetRate starts a timer whose Tick sends a call and schedules the next. Handlers run on
 * one strand, so the members need no lock, while the shared BenchClock uses atomics. Each pending
 * handler holds a shared_ptr, so the object must be owned by one before Start.
 */
#include "tools/room_bench/bench_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quarzel::server::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

BenchClient::BenchClient(asio::io_context& ioc, BenchClock& clock, int index, std::string target,
                         std::string setup, std::string readyOp)
    : clock(clock),
      index(index),
      target(std::move(target)),
      setup(std::move(setup)),
      readyOp(std::move(readyOp)),
      ws(asio::make_strand(ioc)),
      timer(ws.get_executor()) {}

void BenchClient::Start(std::uint16_t port) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  beast::get_lowest_layer(ws).async_connect(
      endpoint, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
          ++self->clock.failed;
          return;
        }
        self->ws.async_handshake("127.0.0.1", self->target, [self](beast::error_code ec) {
          if (ec) {
            ++self->clock.failed;
            return;
          }
          self->open = true;
          // With a set-up message, readiness waits for readyOp in OnText.
          if (self->setup.empty())
            ++self->clock.ready;
          self->Read();
        });
      });
}

void BenchClient::Read() {
  ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->open = false;
      return;
    }
    const std::string text = beast::buffers_to_string(self->buffer.data());
    // The frame has been copied to `text`; without this the next read would append to it.
    self->buffer.consume(self->buffer.size());
    self->OnText(text);
    self->Read();
  });
}

// The calls carry [sender, counter, sent µs]; found by scanning rather than parsing, so
// the client costs the same whichever server relayed the frame.
void BenchClient::OnText(const std::string& text) {
  const std::size_t args = text.find("\"args\":[");
  if (args == std::string::npos) {
    if (!setup.empty() && text.find("\"op\":\"connected\"") != std::string::npos) {
      Write(setup);
    } else if (!readyOp.empty() && text.find("\"op\":\"" + readyOp + "\"") != std::string::npos) {
      ++clock.ready;
    } else if (text.find("\"op\":\"error\"") != std::string::npos ||
               text.find("\"op\":\"disconnected\"") != std::string::npos) {
      ++clock.failed;
      std::fprintf(stderr, "client %d: %s\n", index, text.c_str());
    }
    return;
  }
  // The 8 skips "args":[ itself. For [3,17,5000000] each conversion stops at the comma or bracket
  // and end + 1 steps over the comma, leaving 5000000 in `sent`.
  const char* p = text.c_str() + args + 8;
  char* end = nullptr;
  std::strtol(p, &end, 10);        // sender
  std::strtol(end + 1, &end, 10);  // counter
  const std::int64_t sent = std::strtoll(end + 1, &end, 10);
  const std::int64_t now = clock.Now();
  // Counted by time of arrival, so a call sent during warm-up but received in the window is
  // included. Sender and receiver share one epoch, which makes the subtraction valid.
  if (now >= clock.windowStart && now < clock.windowEnd)
    latencies.push_back(static_cast<std::int32_t>(now - sent));
}

void BenchClient::SetRate(double perSecond) {
  rate = perSecond;
  // Stops the earlier schedule before a new one begins; for rate 0 this is all that happens.
  timer.cancel();
  if (rate <= 0)
    return;
  // A random first delay spreads the clients over the interval.
  const auto interval = std::chrono::microseconds(static_cast<std::int64_t>(1e6 / rate));
  // At 50 calls per second the interval is 20000 µs, and the first delay is from 0 to 20000.
  timer.expires_after(std::chrono::microseconds(std::rand() % (interval.count() + 1)));
  timer.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec)
      self->Tick();
  });
}

void BenchClient::Tick() {
  // Cancelling cannot recall a handler that is already queued, so the rate is checked again here.
  if (rate <= 0 || !open)
    return;
  const std::int64_t now = clock.Now();
  if (now >= clock.windowStart && now < clock.windowEnd)
    ++sentInWindow;
  char text[200];
  std::snprintf(
      text, sizeof text,
      R"({"op":"rpc","viewId":2,"method":"RPC_MovePayer1Dominoe","args":[%d,%d,%lld],"target":"others"})",
      index, counter++, static_cast<long long>(now));
  Write(text);
  // Never catches up after a late tick: a burst would only measure the client.
  timer.expires_after(std::chrono::microseconds(static_cast<std::int64_t>(1e6 / rate)));
  timer.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec)
      self->Tick();
  });
}

void BenchClient::Reset() {
  latencies.clear();
  sentInWindow = 0;
}

void BenchClient::Write(std::string text) {
  outbox.push_back(std::move(text));
  // Beast allows one write at a time. A longer queue means a write is in progress, and its handler
  // will send this text in turn.
  if (outbox.size() == 1)
    WriteNext();
}

void BenchClient::WriteNext() {
  ws.text(true);
  // The buffer refers to the queued string without copying it, so the string stays at the front
  // until the write completes.
  ws.async_write(asio::buffer(outbox.front()),
                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                   if (ec) {
                     self->outbox.clear();
                     return;
                   }
                   self->outbox.pop_front();
                   if (!self->outbox.empty())
                     self->WriteNext();
                 });
}

// Shuts the TCP socket without a WebSocket closing handshake. The pending read then ends with an
// error, which stops the read chain and releases its shared_ptr. Errors are ignored because the
// socket may already be closed.
void BenchClient::Close() {
  rate = 0;
  timer.cancel();
  beast::error_code ec;
  beast::get_lowest_layer(ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(ws).socket().close(ec);
}

}  // namespace quarzel::server::bench
