// Throughput of quarzel-server's JSON-tree endpoints: N clients on keep-alive connections
// write (PUT a counter) and then read (GET a player node) for a fixed time each.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
// GCC 12 at -O2 with sanitizers reports a false maybe-uninitialized inside Beast's
// response parser.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/core/logger.h"
#include "server/quarzel_server.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {

class Connection {
 public:
  explicit Connection(std::uint16_t port) : stream(ioc) {
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  std::pair<int, std::string> Send(http::verb verb, const std::string& target,
                                   const std::string& body, const std::string& token) {
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!token.empty())
      req.set(http::field::authorization, "Bearer " + token);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return {res.result_int(), res.body()};
  }

 private:
  asio::io_context ioc;
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
};

struct PhaseResult {
  std::size_t requests = 0;
  std::size_t failures = 0;
  double seconds = 0;
  std::vector<double> latenciesMs;
};

template <typename Work>
PhaseResult RunPhase(int clients, double seconds, Work work) {
  std::vector<PhaseResult> perClient(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(clients));
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      PhaseResult& mine = perClient[static_cast<std::size_t>(c)];
      for (std::size_t i = 0; Clock::now() < end; ++i) {
        const auto t0 = Clock::now();
        const bool ok = work(c, i);
        mine.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++mine.requests;
        if (!ok)
          ++mine.failures;
      }
    });
  }
  for (auto& t : threads)
    t.join();
  PhaseResult total;
  total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& r : perClient) {
    total.requests += r.requests;
    total.failures += r.failures;
    total.latenciesMs.insert(total.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
  }
  std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
  return total;
}

void Print(const std::string& store, const std::string& name, const PhaseResult& r) {
  const auto pct = [&](double p) {
    if (r.latenciesMs.empty())
      return 0.0;
    return r.latenciesMs[std::min(
        r.latenciesMs.size() - 1,
        static_cast<std::size_t>(p * static_cast<double>(r.latenciesMs.size())))];
  };
  std::printf(
      "%-10s %-6s %8zu requests %6.1f s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  failures %zu\n",
      store.c_str(), name.c_str(), r.requests, r.seconds,
      static_cast<double>(r.requests) / r.seconds, pct(0.50), pct(0.99), r.failures);
}

}  // namespace

int main(int argc, char** argv) {
  std::string databaseUrl;
  int clients = 8;
  int threads = 4;
  double seconds = 5;
  CLI::App app{"quarzel-server benchmark: database writes and reads per second"};
  app.add_option("--database", databaseUrl, "postgresql:// URL (default: SQLite in a temp folder)");
  app.add_option("--clients", clients, "concurrent keep-alive clients")->capture_default_str();
  app.add_option("--threads", threads, "server threads")->capture_default_str();
  app.add_option("--seconds", seconds, "length of each phase")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  quarzel::server::Logger::SetEnabled(false);
  char pattern[] = "/tmp/quarzel-bench-XXXXXX";
  if (!mkdtemp(pattern))
    return 1;
  quarzel::server::ServerConfig config;
  config.port = 0;
  config.threads = threads;
  config.dataDir = pattern;
  config.databaseUrl = databaseUrl;
  config.logRequests = false;
  config.signInAttemptsPerAddress = 100000;
  int rc = 0;
  {
    quarzel::server::QuarzelServer server(config);
    const std::string storeName = server.Storage().BackendName();
    std::vector<std::pair<std::string, std::string>> players;  // uid, token
    {
      Connection setup(server.Port());
      for (int c = 0; c < clients; ++c) {
        const auto [status, body] =
            setup.Send(http::verb::post, "/auth/signup",
                       nlohmann::json{{"email", "bench" + std::to_string(c) + "@example.com"},
                                      {"password", "bench-password"}}
                           .dump(),
                       "");
        if (status != 201) {
          std::cerr << "sign-up failed: " << body << "\n";
          return 1;
        }
        const auto j = nlohmann::json::parse(body);
        players.emplace_back(j["uid"], j["token"]);
        setup.Send(
            http::verb::put, "/db/users/" + players.back().first,
            R"({"username":"bench","totalGamesPlayed":0,"wins":0,"email":"b@example.com","TotalEarnedCoins":0,"coins":0})",
            players.back().second);
      }
    }
    std::vector<std::unique_ptr<Connection>> connections;
    connections.reserve(static_cast<std::size_t>(clients));
    for (int c = 0; c < clients; ++c)
      connections.push_back(std::make_unique<Connection>(server.Port()));
    const PhaseResult writes = RunPhase(clients, seconds, [&](int c, std::size_t i) {
      const auto& [uid, token] = players[static_cast<std::size_t>(c)];
      return connections[static_cast<std::size_t>(c)]
                 ->Send(http::verb::put, "/db/users/" + uid + "/coins", std::to_string(i), token)
                 .first == 200;
    });
    const PhaseResult reads = RunPhase(clients, seconds, [&](int c, std::size_t i) {
      const auto& token = players[static_cast<std::size_t>(c)].second;
      const auto& uid = players[(static_cast<std::size_t>(c) + i) % players.size()].first;
      return connections[static_cast<std::size_t>(c)]
                 ->Send(http::verb::get, "/db/users/" + uid, "", token)
                 .first == 200;
    });
    std::printf("clients %d, server threads %d, hardware threads %u\n", clients, threads,
                std::thread::hardware_concurrency());
    Print(storeName, "write", writes);
    Print(storeName, "read", reads);
    rc = writes.failures + reads.failures == 0 ? 0 : 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return rc;
}
