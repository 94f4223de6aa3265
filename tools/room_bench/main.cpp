// quarzel-room-bench: 1,000 rooms of two clients on loopback exchanging remote calls
// through the room service, and the same load through a bare relay on the same
// WebSocket stack, to show what the room logic costs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdio>
#include <latch>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "server/core/logger.h"
#include "server/core/metrics.h"
#include "server/http/http_server.h"
#include "server/rooms/room_service.h"
#include "tools/room_bench/bare_relay.h"
#include "tools/room_bench/bench_client.h"

namespace {

namespace asio = boost::asio;
using quarzel::server::bench::BenchClient;
using quarzel::server::bench::BenchClock;

// The request handler main gives the HTTP server beside the two WebSocket services: it answers 404
// with no body.
class NotFound : public quarzel::server::RequestHandler {
 public:
  quarzel::server::HttpResponse Handle(const quarzel::server::HttpRequest& request,
                                       const std::string&) override {
    quarzel::server::HttpResponse response{boost::beast::http::status::not_found,
                                           request.version()};
    response.prepare_payload();
    return response;
  }
  std::size_t BodyLimit(const std::string&) const override { return 0; }
  std::string RouteLabel(const std::string&) const override { return "bench"; }
};

// The figures of one stack at one rate. A stack that is not run keeps these zeros in the table.
struct Step {
  double offered = 0;  // calls sent per second in the window
  double relayed = 0;  // calls received per second in the window
  // Both percentiles are in milliseconds; Run converts them from the clients' microseconds.
  double p50 = 0;
  double p99 = 0;
};

struct Options {
  int rooms = 1000;
  double seconds = 5;
  double warmup = 1;
  // main clears this list and refills it from the text of --rates, whose own default repeats these
  // numbers.
  std::vector<double> rates = {20, 50, 90};
  int clientThreads = 4;
};

// A peer that only counts what the service sends it.
class CountingPeer : public quarzel::server::WebSocketPeer {
 public:
  void Send(std::string) override { ++received; }
  void Close() override {}
  const std::string& Address() const override { return address; }
  const std::string& Account() const override { return account; }
  // Drains the feed at once, so that anything already waiting in it when it is attached is counted
  // too.
  void SetFeed(std::shared_ptr<quarzel::server::WebSocketFeed> next) override {
    feed = std::move(next);
    WakeFeed();
  }
  void WakeFeed() override {
    // Counts one for each item until Next() has no more; without a feed it does nothing.
    while (feed && feed->Next())
      ++received;
  }
  // A plain integer, not an atomic: InMemory reads it before its workers start and again after
  // they have been joined.
  std::int64_t received = 0;

 private:
  std::string address = "memory";
  std::string account;
  std::shared_ptr<quarzel::server::WebSocketFeed> feed;
};

// The room logic alone: `threads` rooms of two in-memory peers, each thread driving one
// room's calls straight into RoomService::OnMessage. Calls relayed per second.
double InMemory(int threads, int callsPerThread) {
  quarzel::server::Metrics metrics;
  quarzel::server::RoomLimits limits;
  limits.messagesPerSecond = 1e12;  // the bucket still runs, but never refuses
  limits.messageBurst = 1e12;
  limits.addressMessagesPerSecond = 1e12;  // every peer is "memory"
  limits.addressMessageBurst = 1e12;
  quarzel::server::RoomService service({"eu"}, metrics, limits);
  std::vector<std::shared_ptr<CountingPeer>> senders;
  std::vector<std::shared_ptr<CountingPeer>> keepers;
  // The rooms are set up on this one thread before the clock starts, and each sender creates its
  // room before the partner asks to join it.
  for (int t = 0; t < threads; ++t) {
    auto sender = std::make_shared<CountingPeer>();
    auto partner = std::make_shared<CountingPeer>();
    service.OnOpen(sender, "region=eu");
    service.OnOpen(partner, "region=eu");
    const std::string name = "memory-" + std::to_string(t);
    // The first literal ends just after the name's opening quote, so room 0 sends
    // {"op":"createRoom","name":"memory-0","maxPlayers":2}. The name goes in unescaped and must
    // hold no quotes or backslashes.
    service.OnMessage(sender, R"({"op":"createRoom","name":")" + name + R"(","maxPlayers":2})");
    service.OnMessage(partner, R"({"op":"joinRoom","name":")" + name + R"("})");
    senders.push_back(sender);
    keepers.push_back(partner);
  }
  const std::string call =
      R"({"op":"rpc","viewId":2,"method":"RPC_MovePayer1Dominoe","args":[1,2,12345678],)"
      R"("target":"others"})";
  std::int64_t before = 0;  // connected and joinedRoom
  // The set-up replies are counted now and subtracted at the end, leaving only the relayed calls.
  for (const auto& partner : keepers)
    before += partner->received;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    // The index is captured by value because the loop changes it while the threads start. The rest
    // is shared by reference and stays in place until the joins below.
    workers.emplace_back([&, t] {
      for (int i = 0; i < callsPerThread; ++i)
        service.OnMessage(senders[t], call);
    });
  }
  for (std::thread& w : workers)
    w.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::int64_t relayed = 0;
  for (const auto& partner : keepers)
    relayed += partner->received;
  // With 4 threads of 200000 calls, 800000 relayed calls in 2 seconds would give 400000 per
  // second. The time includes starting and joining the threads.
  return static_cast<double>(relayed - before) / seconds;
}

// Polls every 20 ms until `count` clients in total are ready, and gives up at the first failure or
// at the deadline. The count is cumulative: with 1000 rooms Run waits for 1000, then for 2000.
bool WaitFor(BenchClock& clock, int count, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (clock.ready < count && clock.failed == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return clock.ready >= count && clock.failed == 0;
}

// Runs `work` on each client's own executor, where its counts and rate may be touched, and returns
// when all have finished. The I/O threads must be running and the caller must not be one of them,
// or the wait could block the work it waits for. Calls for different clients can overlap, so
// anything they share needs a lock.
template <typename Work>
void OnEveryClient(std::vector<std::shared_ptr<BenchClient>>& clients, Work work) {
  std::latch done(static_cast<std::ptrdiff_t>(clients.size()));
  for (auto& client : clients) {
    // The latch and `work` are captured by reference, which holds because this function waits for
    // every job before it returns.
    asio::post(client->Executor(), [&, client] {
      work(*client);
      done.count_down();
    });
  }
  done.wait();
}

// One stack (`rooms` true: the room service; false: the bare relay) at every rate.
std::vector<Step> Run(std::uint16_t port, bool rooms, const Options& options) {
  BenchClock clock;
  asio::io_context ioc;
  // Keeps run() from returning while there is nothing to do yet, since the threads start before
  // the first client exists.
  auto work = asio::make_work_guard(ioc);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(options.clientThreads));
  for (int i = 0; i < options.clientThreads; ++i)
    threads.emplace_back([&] { ioc.run(); });

  std::vector<std::shared_ptr<BenchClient>> clients;
  // Side 0 creates the rooms and side 1 joins them. On the relay both sides open the same pair
  // number and send no set-up message.
  for (int side = 0; side < 2; ++side) {
    for (int room = 0; room < options.rooms; ++room) {
      const std::string name = "bench-" + std::to_string(room);
      std::string target = rooms ? "/rooms?region=eu" : "/relay?pair=" + std::to_string(room);
      std::string setup;
      if (rooms && side == 0) {
        setup = R"({"op":"createRoom","name":")" + name +
                R"(","maxPlayers":2,"properties":{"entryfee":10,"privateRooom":false},)"
                R"("lobbyProperties":["entryfee","privateRooom"]})";
      } else if (rooms) {
        setup = R"({"op":"joinRoom","name":")" + name + R"("})";
      }
      // The index is unique across both sides: with 1000 rooms, room 5 is client 5 on side 0 and
      // client 1005 on side 1.
      clients.push_back(std::make_shared<BenchClient>(ioc, clock, side * options.rooms + room,
                                                      target, setup, rooms ? "joinedRoom" : ""));
      clients.back()->Start(port);
    }
    // Every room exists before its second player looks for it.
    if (!WaitFor(clock, (side + 1) * options.rooms, std::chrono::seconds(60))) {
      std::fprintf(stderr, "set-up failed: %d ready, %d failed\n", clock.ready.load(),
                   clock.failed.load());
      // Exits instead of returning: the I/O threads still run, and destroying a joinable
      // std::thread would call std::terminate.
      std::exit(1);
    }
  }

  std::vector<Step> steps;
  for (const double rate : options.rates) {
    OnEveryClient(clients, [rate](BenchClient& c) { c.SetRate(rate); });
    // The window still lies at INT64_MAX during the warm-up, so calls made now fall outside it.
    std::this_thread::sleep_for(std::chrono::duration<double>(options.warmup));
    const std::int64_t start = clock.Now();
    const auto window = static_cast<std::int64_t>(options.seconds * 1e6);
    // The end goes in before the start, so no client can see a window that has begun but has no
    // end. Both are microseconds on the shared clock: 5 seconds are 5000000.
    clock.windowEnd = start + window;
    clock.windowStart = start;
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    OnEveryClient(clients, [](BenchClient& c) { c.SetRate(0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // calls still in flight

    std::vector<std::int32_t> latencies;
    std::int64_t sent = 0;
    // The traffic has stopped, so the counts are settled. Each client is read and reset in the
    // same job, which lets the next rate begin from zero.
    OnEveryClient(clients, [&](BenchClient& c) {
      // Static so that all the calls lock one mutex; an ordinary local would be a new one in each
      // call.
      static std::mutex merge;
      std::lock_guard lock(merge);
      latencies.insert(latencies.end(), c.latencies.begin(), c.latencies.end());
      sent += c.sentInWindow;
      c.Reset();
    });
    clock.windowStart = INT64_MAX;
    clock.windowEnd = INT64_MAX;
    std::sort(latencies.begin(), latencies.end());
    // Takes the sample at q times the last index, rounded down, from the sorted list. With 200
    // samples, 0.99 gives 197.01 and so index 197; with none the result is 0.
    const auto at = [&](double q) {
      return latencies.empty() ? 0.0
                               : static_cast<double>(latencies[static_cast<std::size_t>(
                                     q * static_cast<double>(latencies.size() - 1))]) /
                                     1000.0;
    };
    steps.push_back({static_cast<double>(sent) / options.seconds,
                     static_cast<double>(latencies.size()) / options.seconds, at(0.50), at(0.99)});
    // A lost client would lower the load unnoticed, so a failure ends the benchmark before its
    // figures are printed.
    if (clock.failed > 0) {
      std::fprintf(stderr, "%d clients failed during the run\n", clock.failed.load());
      std::exit(1);
    }
  }
  OnEveryClient(clients, [](BenchClient& c) { c.Close(); });
  work.reset();
  // Ends the loops even if some connections are still closing. The threads are joined before the
  // context and the clock they use go out of scope.
  ioc.stop();
  for (std::thread& t : threads)
    t.join();
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int serverThreads = 4;
  std::string rates = "20,50,90";
  CLI::App app{"Room service benchmark: remote calls between pairs of clients on loopback"};
  app.add_option("--rooms", options.rooms, "rooms of two clients")->capture_default_str();
  app.add_option("--seconds", options.seconds, "measured seconds per rate")->capture_default_str();
  app.add_option("--warmup", options.warmup, "seconds before each measurement")
      ->capture_default_str();
  app.add_option("--rates", rates, "calls per second per client, comma-separated")
      ->capture_default_str();
  app.add_option("--threads", serverThreads, "server I/O threads")->capture_default_str();
  app.add_option("--client-threads", options.clientThreads, "client threads")
      ->capture_default_str();
  std::string stack = "both";
  app.add_option("--stack", stack, "rooms, relay or both")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  options.rates.clear();
  std::stringstream list(rates);
  // "20,50,90" becomes three rates, run in the order given.
  for (std::string item; std::getline(list, item, ',');)
    options.rates.push_back(std::stod(item));

  quarzel::server::Logger::SetEnabled(false);
  quarzel::server::ServerConfig config;
  // Port 0 lets the system pick a free port, which Run receives through http.Port().
  config.port = 0;
  config.threads = serverThreads;
  config.regions = {"eu"};
  config.logRequests = false;
  // Every client comes from 127.0.0.1; the caps are for the open internet.
  config.maxConnections = 4 * options.rooms + 64;
  // For 1000 rooms the total is 4064. Each stack opens 2000 connections, so there is room for both
  // even while the first run's are still closing.
  config.maxConnectionsPerAddress = config.maxConnections;
  quarzel::server::Metrics metrics;
  // Every client is 127.0.0.1, so one address's share would cut them all.
  quarzel::server::RoomLimits limits;
  // messagesPerSecond and messageBurst keep their defaults here, unlike in InMemory.
  limits.addressMessagesPerSecond = 1e12;
  limits.addressMessageBurst = 1e12;
  quarzel::server::RoomService roomService(config.regions, metrics, limits);
  quarzel::server::bench::BareRelay relay;
  NotFound notFound;
  quarzel::server::HttpServer http(config, notFound, metrics);
  // These paths must match the targets Run builds, and both are added before the server starts.
  http.AddWebSocketService("/rooms", roomService);
  http.AddWebSocketService("/relay", relay);
  http.Start();

  std::printf(
      "rooms %d (clients %d), %.1f s per rate after %.1f s warm-up, server threads %d, "
      "client threads %d, hardware threads %u\n",
      options.rooms, 2 * options.rooms, options.seconds, options.warmup, serverThreads,
      options.clientThreads, std::thread::hardware_concurrency());
  // The stacks run one after the other, so neither takes processor time from the other. A skipped
  // stack gets one zero Step per rate, so the table can index both lists alike.
  const std::vector<Step> roomSteps =
      stack == "relay" ? std::vector<Step>(options.rates.size()) : Run(http.Port(), true, options);
  const std::vector<Step> relaySteps =
      stack == "rooms" ? std::vector<Step>(options.rates.size()) : Run(http.Port(), false, options);
  std::printf("\n| calls/s per client | stack | sent/s | relayed/s | p50 | p99 |\n");
  std::printf("|---:|---|---:|---:|---:|---:|\n");
  for (std::size_t i = 0; i < options.rates.size(); ++i) {
    // Both labels decay to const char*, which gives the two pairs one type, as the list needs.
    for (const auto& [label, step] :
         {std::pair{"room service", roomSteps[i]}, std::pair{"bare relay", relaySteps[i]}}) {
      std::printf("| %.0f | %s | %.0f | %.0f | %.2f ms | %.2f ms |\n", options.rates[i], label,
                  step.offered, step.relayed, step.p50, step.p99);
    }
  }
  // Stopped first, so that the server does not compete with the in-memory measurement.
  http.Stop();
  std::printf("\nroom logic alone (in-memory peers, no sockets):");
  // One thread and then four, each with its own room, shows how far the room logic gains from more
  // threads.
  for (const int threads : {1, 4})
    std::printf(" %d thread%s %.0f calls/s;", threads, threads == 1 ? "" : "s",
                InMemory(threads, 200000));
  std::printf("\n");
  return 0;
}
