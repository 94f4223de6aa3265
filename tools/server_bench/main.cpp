// Throughput of quarzel-server's JSON-tree endpoints: N clients on keep-alive connections
// write (PUT a counter) and then read (GET a player node) for a fixed time each, taking turns
// in short rounds with the same statements on the database alone from as many clients; the
// median round of each side and their ratio. The reads also take turns with HTTP alone (a
// responder that does nothing but answer), the bound the transport sets. With
// --big-read-players, also the whole users list read four at a time: the server's memory
// and the /health latency meanwhile.
#include <malloc.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
// GCC 12 at -O2 with sanitizers reports a false maybe-uninitialized inside Beast's
// response parser.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/core/logger.h"
#include "server/quarzel_server.h"
#include "tools/server_bench/database_alone.h"
#include "tools/server_bench/http_alone.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {

// How a client waits for its answer: asleep in the kernel, as an ordinary client does, or
// asking its socket again and again. On a virtual machine, waking a sleeping thread can cost
// more than the server's whole work for a small read, and both sides' clients run here, on
// the server's machine: spinning keeps that cost out of what is measured.
enum class ClientWait { sleep, spin };

class Connection {
 public:
  explicit Connection(std::uint16_t port, ClientWait wait = ClientWait::sleep)
      : stream(ioc), wait(wait) {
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
    http::response_parser<http::string_body> parser;
    if (wait == ClientWait::sleep) {
      http::read(stream, buffer, parser);
    } else {
      stream.socket().non_blocking(true);
      beast::error_code ec;
      do {
        ec = {};
        http::read(stream.socket(), buffer, parser, ec);
      } while (ec == asio::error::would_block);
      stream.socket().non_blocking(false);
      if (ec)
        throw beast::system_error(ec);
    }
    http::response<http::string_body> res = parser.release();
    return {res.result_int(), std::move(res.body())};
  }

 private:
  asio::io_context ioc;
  beast::tcp_stream stream;
  ClientWait wait;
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

double Percentile(const PhaseResult& r, double p) {
  if (r.latenciesMs.empty())
    return 0.0;
  return r.latenciesMs[std::min(
      r.latenciesMs.size() - 1,
      static_cast<std::size_t>(p * static_cast<double>(r.latenciesMs.size())))];
}

double Rate(const PhaseResult& r) {
  return static_cast<double>(r.requests) / r.seconds;
}

// One side's rounds of a phase: each round's figures, and all its requests pooled.
struct Rounds {
  std::vector<PhaseResult> each;
  PhaseResult pooled;
  void Add(PhaseResult round) {
    pooled.requests += round.requests;
    pooled.failures += round.failures;
    pooled.seconds += round.seconds;
    pooled.latenciesMs.insert(pooled.latenciesMs.end(), round.latenciesMs.begin(),
                              round.latenciesMs.end());
    each.push_back(std::move(round));
  }
  double MedianRate() const {
    std::vector<double> rates;
    for (const PhaseResult& r : each)
      rates.push_back(Rate(r));
    std::sort(rates.begin(), rates.end());
    if (rates.empty())
      return 0.0;
    const std::size_t mid = rates.size() / 2;
    return rates.size() % 2 ? rates[mid] : (rates[mid - 1] + rates[mid]) / 2;
  }
};

// With HTTP alone: the server's rate as a share of it, and its rate as a share of the
// database alone (the most the first ratio could be).
void PrintHttpAlone(double server, double alone, double httpAlone) {
  std::printf(" | HTTP alone %9.0f/s: server %.2f of it, it %.2f of the database alone", httpAlone,
              server / httpAlone, httpAlone / alone);
}

void PrintRound(const std::string& store, const std::string& name, std::size_t round,
                const std::vector<Rounds>& sides) {
  const PhaseResult& server = sides[0].each.back();
  const PhaseResult& alone = sides[1].each.back();
  std::printf(
      "%-10s %-6s round %zu %9.0f req/s  p50 %6.2f ms | database alone %9.0f/s  p50 %6.2f "
      "ms | ratio %.2f",
      store.c_str(), name.c_str(), round + 1, Rate(server), Percentile(server, 0.50), Rate(alone),
      Percentile(alone, 0.50), Rate(server) / Rate(alone));
  if (sides.size() > 2)
    PrintHttpAlone(Rate(server), Rate(alone), Rate(sides[2].each.back()));
  std::printf("\n");
}

// The median round of each side and the ratios of the medians; latencies over all rounds.
void Print(const std::string& store, const std::string& name, std::vector<Rounds>& sides) {
  Rounds& server = sides[0];
  Rounds& alone = sides[1];
  std::sort(server.pooled.latenciesMs.begin(), server.pooled.latenciesMs.end());
  std::sort(alone.pooled.latenciesMs.begin(), alone.pooled.latenciesMs.end());
  std::printf(
      "%-10s %-6s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms | database alone %9.0f/s  "
      "p50 %6.2f ms | ratio %.2f",
      store.c_str(), name.c_str(), server.MedianRate(), Percentile(server.pooled, 0.50),
      Percentile(server.pooled, 0.99), alone.MedianRate(), Percentile(alone.pooled, 0.50),
      server.MedianRate() / alone.MedianRate());
  if (sides.size() > 2)
    PrintHttpAlone(server.MedianRate(), alone.MedianRate(), sides[2].MedianRate());
  std::printf(" | failures");
  for (std::size_t i = 0; i < sides.size(); ++i)
    std::printf("%s%zu", i ? " + " : " ", sides[i].pooled.failures);
  std::printf(" (medians of %zu rounds)\n", server.each.size());
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  if (!(statm >> pages >> resident))
    return 0;
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Reads one GET to its end, keeping no more than a buffer of the body; its size.
std::size_t ReadAndDrop(std::uint16_t port, const std::string& target, const std::string& token) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  http::request<http::empty_body> req{http::verb::get, target, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::authorization, "Bearer " + token);
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response_parser<http::buffer_body> parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  http::read_header(stream, buffer, parser);
  if (parser.get().result_int() != 200)
    return 0;
  std::vector<char> chunk(std::size_t{64} * 1024);
  std::size_t total = 0;
  while (!parser.is_done()) {
    parser.get().body().data = chunk.data();
    parser.get().body().size = chunk.size();
    beast::error_code ec;
    http::read(stream, buffer, parser, ec);
    if (ec == http::error::need_buffer)
      ec = {};
    if (ec)
      return 0;
    total += chunk.size() - parser.get().body().size;
  }
  return total;
}

// Adds `players` player nodes of six keys each, as the game writes them.
void FillUsers(quarzel::server::QuarzelServer& server, int players) {
  const std::string name(24, 'n');
  for (int first = 0; first < players; first += 1000) {
    nlohmann::json batch = nlohmann::json::object();
    for (int i = first; i < std::min(players, first + 1000); ++i) {
      batch["big" + std::to_string(1000000 + i)] = {
          {"username", name},      {"totalGamesPlayed", i},
          {"wins", i / 2},         {"email", "p" + std::to_string(i) + "@example.com"},
          {"TotalEarnedCoins", i}, {"coins", 1000}};
    }
    std::string error;
    server.Storage().Update(*quarzel::server::TreePath::Parse("users", error), batch);
  }
}

// Four whole-list reads at a time by `token` (`reader` names it in the output), `rounds`
// times, while one client asks /health every 10 ms; prints the body, the memory the reads
// added and the /health latency.
void BigRead(quarzel::server::QuarzelServer& server, const std::string& storeName, int players,
             const std::string& reader, const std::string& token) {
  malloc_trim(0);
  const std::size_t before = ResidentBytes();
  std::atomic<bool> reading{true};
  std::atomic<std::size_t> peak{before};
  std::thread sampler([&] {
    while (reading) {
      peak = std::max(peak.load(), ResidentBytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  PhaseResult health;
  std::thread prober([&] {
    Connection probe(server.Port());
    while (reading) {
      const auto t0 = Clock::now();
      const bool ok = probe.Send(http::verb::get, "/health", "", "").first == 200;
      health.latenciesMs.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      ++health.requests;
      if (!ok)
        ++health.failures;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  constexpr int rounds = 3;
  std::size_t body = 0;
  std::size_t failed = 0;
  const auto start = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::thread> readers;
    std::vector<std::size_t> sizes(4);
    for (std::size_t r = 0; r < sizes.size(); ++r) {
      readers.emplace_back([&, r] { sizes[r] = ReadAndDrop(server.Port(), "/db/users", token); });
    }
    for (auto& t : readers)
      t.join();
    for (const std::size_t size : sizes) {
      if (size == 0)
        ++failed;
      body = std::max(body, size);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  reading = false;
  sampler.join();
  prober.join();
  std::sort(health.latenciesMs.begin(), health.latenciesMs.end());
  const double growth = static_cast<double>(peak.load() - before);
  std::printf(
      "%-10s users  %d players, read by the %s, body %.1f MB, %d x 4 reads in %.2f s (%.2f s "
      "each) | RSS %.0f -> %.0f MB, grew %.1f MB = %.2f x the body | /health p50 %.2f ms  "
      "p99 %.2f ms  max %.2f ms (%zu probes) | failures %zu\n",
      storeName.c_str(), players, reader.c_str(), static_cast<double>(body) / 1e6, rounds, seconds,
      seconds / rounds, static_cast<double>(before) / 1e6, static_cast<double>(peak.load()) / 1e6,
      growth / 1e6, body ? growth / static_cast<double>(body) : 0.0, Percentile(health, 0.50),
      Percentile(health, 0.99), health.latenciesMs.empty() ? 0.0 : health.latenciesMs.back(),
      health.requests, failed + health.failures);
}

}  // namespace

int main(int argc, char** argv) {
  std::string databaseUrl;
  int clients = 8;
  int threads = 4;
  int storeThreads = quarzel::server::ServerConfig{}.storeThreads;
  double seconds = 5;
  int rounds = 5;
  int bigReadPlayers = 0;
  ClientWait wait = ClientWait::sleep;
  CLI::App app{"quarzel-server benchmark: database writes and reads per second"};
  app.add_option("--database", databaseUrl, "postgresql:// URL (default: SQLite in a temp folder)");
  app.add_option("--clients", clients, "concurrent keep-alive clients")->capture_default_str();
  app.add_option("--threads", threads, "server I/O threads")->capture_default_str();
  app.add_option("--store-threads", storeThreads, "server workers that wait on the database")
      ->capture_default_str();
  app.add_option("--seconds", seconds, "length of each phase on each side, all rounds together")
      ->capture_default_str();
  app.add_option("--rounds", rounds, "turns the server and the database alone take in each phase")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--big-read-players", bigReadPlayers,
                 "also read the whole users list at this many players (0: skip)")
      ->capture_default_str();
  app.add_option("--client-wait", wait, "how the timed clients wait for an answer")
      ->transform(CLI::CheckedTransformer(std::map<std::string, ClientWait>{
          {"sleep", ClientWait::sleep}, {"spin", ClientWait::spin}}))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  quarzel::server::Logger::SetEnabled(false);
  char pattern[] = "/tmp/quarzel-bench-XXXXXX";
  if (!mkdtemp(pattern))
    return 1;
  // The data folder goes however the run returns, a failed sign-up included.
  struct RemoveAtEnd {
    const char* folder;
    ~RemoveAtEnd() {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } const removeAtEnd{pattern};
  quarzel::server::ServerConfig config;
  config.port = 0;
  config.threads = threads;
  config.storeThreads = storeThreads;
  config.dataDir = pattern;
  config.databaseUrl = databaseUrl;
  config.logRequests = false;
  config.signInAttemptsPerAddress = 100000;
  const std::string admin = "bench-admin-credential-0123456789";
  config.adminCredential = admin;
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
      connections.push_back(std::make_unique<Connection>(server.Port(), wait));
    // The same statements on the database alone, from as many clients. The two sides take
    // turns in short rounds (which goes first alternating), so that both meet the same
    // weather of the shared disk and processors; each side's median round is what counts.
    const auto alone = quarzel::server_bench::DatabaseAlone::Open(
        (std::filesystem::path(pattern) / "quarzel.sqlite3").string(), databaseUrl);
    for (int c = 0; c < clients; ++c)
      alone->Prepare(c);
    const double roundSeconds = seconds / rounds;
    const auto serverWrite = [&](int c, std::size_t i) {
      const auto& [uid, token] = players[static_cast<std::size_t>(c)];
      return connections[static_cast<std::size_t>(c)]
                 ->Send(http::verb::put, "/db/users/" + uid + "/coins", std::to_string(i), token)
                 .first == 200;
    };
    // Client c's i-th read asks for a player node, each client going round all of them.
    const auto readsOn = [&](std::vector<std::unique_ptr<Connection>>& on) {
      return [&](int c, std::size_t i) {
        const auto& token = players[static_cast<std::size_t>(c)].second;
        const auto& uid = players[(static_cast<std::size_t>(c) + i) % players.size()].first;
        return on[static_cast<std::size_t>(c)]
                   ->Send(http::verb::get, "/db/users/" + uid, "", token)
                   .first == 200;
      };
    };
    const auto serverRead = readsOn(connections);
    const auto aloneWrite = [&](int c, std::size_t i) { return alone->Write(c, i); };
    const auto aloneRead = [&](int c, std::size_t) { return alone->Read(c); };
    // HTTP alone answers with the body of a real read, the same request going to it.
    const quarzel::server_bench::HttpAlone httpAlone(
        threads, connections.front()
                     ->Send(http::verb::get, "/db/users/" + players.front().first, "",
                            players.front().second)
                     .second);
    std::vector<std::unique_ptr<Connection>> httpConnections;
    for (int c = 0; c < clients; ++c)
      httpConnections.push_back(std::make_unique<Connection>(httpAlone.Port(), wait));
    const auto httpRead = readsOn(httpConnections);
    using Side = std::function<bool(int, std::size_t)>;
    std::printf(
        "clients %d, server threads %d, store threads %d, hardware threads %u, %d rounds "
        "of %.2f s a side\n",
        clients, threads, storeThreads, std::thread::hardware_concurrency(), rounds, roundSeconds);
    // Each round every side runs once, the side that goes first moving on by one each round.
    const auto alternate = [&](const std::string& name, const std::vector<Side>& runs) {
      std::vector<Rounds> sides(runs.size());
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
          const std::size_t side = (static_cast<std::size_t>(round) + k) % runs.size();
          sides[side].Add(RunPhase(clients, roundSeconds, runs[side]));
        }
        PrintRound(storeName, name, static_cast<std::size_t>(round), sides);
      }
      std::fflush(stdout);
      return sides;
    };
    std::vector<Rounds> writes = alternate("write", {serverWrite, aloneWrite});
    std::vector<Rounds> reads = alternate("read", {serverRead, aloneRead, httpRead});
    Print(storeName, "write", writes);
    Print(storeName, "read", reads);
    std::size_t failures = 0;
    for (const std::vector<Rounds>* phase : {&writes, &reads}) {
      for (const Rounds& side : *phase)
        failures += side.pooled.failures;
    }
    rc = failures == 0 ? 0 : 1;
    if (bigReadPlayers > 0) {
      FillUsers(server, bigReadPlayers);
      // A player's read is the leaderboard's; the admin's is the whole stored text.
      BigRead(server, storeName, bigReadPlayers, "player", players.front().second);
      BigRead(server, storeName, bigReadPlayers, "admin", admin);
    }
  }
  return rc;
}
