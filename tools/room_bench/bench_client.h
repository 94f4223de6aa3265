#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace quarzel::server::bench {

// What every client of one run shares: the clock and the measuring window, in
// microseconds since `epoch`.
struct BenchClock {
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> windowStart{INT64_MAX};
  std::atomic<std::int64_t> windowEnd{INT64_MAX};
  std::atomic<int> ready{0};
  std::atomic<int> failed{0};

  std::int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 epoch)
        .count();
  }
};

// One loopback WebSocket client of the benchmark. It opens `target`, optionally sends a
// set-up message once the server says `connected` and counts itself ready on `readyOp`
// (or at once after the handshake when there is no set-up), then sends a remote call every
// 1/rate seconds while sending is on and times every call it receives.
class BenchClient : public std::enable_shared_from_this<BenchClient> {
 public:
  BenchClient(boost::asio::io_context& ioc, BenchClock& clock, int index, std::string target,
              std::string setup, std::string readyOp);

  void Start(std::uint16_t port);
  // Sends at `perSecond` from now on; 0 stops. Runs on the client's own strand.
  void SetRate(double perSecond);
  // Clears the counts (call on the client's strand between runs, or before any traffic).
  void Reset();
  void Close();

  // Filled on the client's strand; read only after traffic has stopped.
  std::vector<std::int32_t> latencies;  // microseconds, calls received in the window
  std::int64_t sentInWindow = 0;

  boost::asio::any_io_executor Executor() { return ws.get_executor(); }

 private:
  void Read();
  void OnText(const std::string& text);
  void Tick();
  void Write(std::string text);
  void WriteNext();

  BenchClock& clock;
  const int index;
  const std::string target;
  const std::string setup;
  const std::string readyOp;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
  boost::asio::steady_timer timer;
  boost::beast::flat_buffer buffer;
  std::deque<std::string> outbox;
  double rate = 0;
  std::int32_t counter = 0;
  bool open = false;
};

}  // namespace quarzel::server::bench
