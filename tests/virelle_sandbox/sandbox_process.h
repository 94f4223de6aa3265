#pragma once

// Starts the real virelle-sandbox program for a test and talks plain HTTP to it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/child_process.h"

namespace sandbox_test {

inline std::string RandomCredential(char salt) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(64, salt);
  for (std::size_t i = 1; i < out.size(); ++i) {
    out[i] = kAlphabet[random() % (sizeof kAlphabet - 1)];
  }
  return out;
}

// A fresh folder under the system temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "virelle-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    path = ::mkdtemp(buffer.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string File(const std::string& name) const { return (path / name).string(); }

 private:
  std::filesystem::path path;
};

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// The program with its variables (and none of the caller's other VIRELLE_ ones); the child
// ends with the test process however that ends.
inline quarzel::ChildProcess::Options SandboxOptions(
    std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env) {
  quarzel::ChildProcess::Options options;
  args.insert(args.begin(), VIRELLE_SANDBOX_BINARY);
  options.args = std::move(args);
  options.environment = env;
  options.dropEnvironment = {"VIRELLE_"};
  return options;
}

// Runs the program to its end (admin commands, --help).
inline RunResult RunSandbox(std::vector<std::string> args,
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const auto finished = quarzel::ChildProcess::Run(SandboxOptions(std::move(args), env));
  return {finished.exitCode, finished.output};
}

// A serving sandbox on a free loopback port.
class SandboxProcess {
 public:
  SandboxProcess() = default;
  ~SandboxProcess() { Stop(); }
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  // Starts serving `dataPath` and waits for the "listening" line. False (with `Failure()`)
  // when the program exits or says nothing within the time limit.
  bool Start(const std::string& dataPath, const std::string& apiKey, const std::string& apiSecret,
             const std::string& stderrFile) {
    return StartWith({"--port", "0", "--data", dataPath},
                     {{"VIRELLE_API_KEY", apiKey}, {"VIRELLE_API_SECRET", apiSecret}}, stderrFile);
  }

  bool StartWith(std::vector<std::string> args,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 const std::string& stderrFile) {
    Stop();
    logFile = stderrFile;
    quarzel::ChildProcess::Options options = SandboxOptions(std::move(args), env);
    options.stderrTo = stderrFile.empty() ? quarzel::ChildProcess::Stream::Stdout
                                          : quarzel::ChildProcess::Stream::File;
    options.stderrFile = stderrFile;
    process = quarzel::ChildProcess(options);
    if (!process.Started()) {
      failure = "could not start the program: " + process.Error();
      return false;
    }
    port = process.ReadPort("listening on ", std::chrono::seconds(30));
    if (port == 0) {
      failure = "no listening line: " + Log();
      Stop();
      return false;
    }
    return true;
  }

  void Stop() {
    if (process.Started())
      process.Signal(SIGTERM);
    process.CloseOutput();
  }

  std::uint16_t Port() const { return port; }
  pid_t Pid() const { return process.Pid(); }
  const std::string& Failure() const { return failure; }
  std::string Log() const {
    std::ifstream in(logFile);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  quarzel::ChildProcess process;
  std::uint16_t port = 0;
  std::string failure;
  std::string logFile;
};

struct HttpAnswer {
  unsigned status = 0;
  std::string body;
};

// Connects to 127.0.0.1:port from `source` (a loopback address such as 127.0.0.2, so one
// machine can play several clients; empty lets the system choose).
inline void ConnectFrom(boost::beast::tcp_stream& stream, std::uint16_t port,
                        const std::string& source, boost::beast::error_code& ec) {
  using boost::asio::ip::tcp;
  if (!source.empty()) {
    stream.socket().open(tcp::v4(), ec);
    if (!ec) {
      stream.socket().bind(tcp::endpoint(boost::asio::ip::make_address(source, ec), 0), ec);
    }
    if (ec) {
      return;
    }
  }
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
}

// Whether this machine lets a client socket take `source` as its own address (Linux routes
// all of 127.0.0.0/8 to the loopback device; other systems may have 127.0.0.1 alone).
inline bool CanBindSource(const std::string& source) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.open(boost::asio::ip::tcp::v4(), ec);
  if (!ec) {
    socket.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(source, ec), 0), ec);
  }
  return !ec;
}

// One plain-HTTP request to 127.0.0.1:port, from `source` when one is given; status 0 when
// the exchange itself failed.
inline HttpAnswer Request(std::uint16_t port, const std::string& method, const std::string& target,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          const std::string& body = "", const std::string& source = "") {
  namespace beast = boost::beast;
  namespace http = beast::http;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.expires_after(std::chrono::seconds(30));
  ConnectFrom(stream, port, source, ec);
  if (ec) {
    return {};
  }
  http::request<http::string_body> request(http::string_to_verb(method), target, 11);
  request.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : headers) {
    request.insert(name, value);
  }
  request.body() = body;
  request.prepare_payload();
  http::write(stream, request, ec);
  if (ec) {
    return {};
  }
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response, ec);
  if (ec) {
    return {};
  }
  return {response.result_int(), response.body()};
}

// A connection that sends part of a request and then nothing, as a slow client does; from
// `source` when one is given. With an empty `part` it sends nothing at all, as an idle
// keep-alive client does.
class HalfSentRequest {
 public:
  explicit HalfSentRequest(
      std::uint16_t port, const std::string& source = "",
      const std::string& part = "POST /api/authentication?email=slow HTTP/1.1\r\nHost: x\r\n") {
    ConnectFrom(stream, port, source, ec);
    if (!ec && !part.empty()) {
      boost::asio::write(stream.socket(), boost::asio::buffer(part), ec);
    }
  }
  // Whether the connection opened and its part of a request went out.
  bool Sent() const { return !ec; }
  // True once the sandbox has closed the connection (or it never opened).
  bool Closed() {
    if (ec) {
      return true;
    }
    // An answer (a 503) may come before the close; read past it.
    char chunk[4096];
    while (true) {
      const ssize_t n = ::recv(stream.socket().native_handle(), chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return true;
      }
      if (n < 0) {
        return false;
      }
    }
  }

 private:
  boost::asio::io_context io;
  boost::beast::tcp_stream stream{io};
  boost::beast::error_code ec;
};

}  // namespace sandbox_test
