#pragma once

// Starts the real virelle-sandbox program for a test and talks plain HTTP to it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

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

inline std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const auto& [name, value] : extra) {
      replaced = replaced || text.rfind(name + "=", 0) == 0;
    }
    if (!replaced && text.rfind("VIRELLE_", 0) != 0) {
      env.push_back(text);
    }
  }
  for (const auto& [name, value] : extra) {
    env.push_back(name + "=" + value);
  }
  return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) {
    out.push_back(text.data());
  }
  out.push_back(nullptr);
  return out;
}

// Spawns the program with stdout on a pipe and stderr in `stderrFile` (or on the pipe too).
inline pid_t Spawn(std::vector<std::string> args,
                   const std::vector<std::pair<std::string, std::string>>& env, int& stdoutFd,
                   const std::string& stderrFile) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (stderrFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
  }
  args.insert(args.begin(), VIRELLE_SANDBOX_BINARY);
  auto argv = Pointers(args);
  auto envTexts = EnvironmentWith(env);
  auto envp = Pointers(envTexts);
  pid_t pid = -1;
  if (posix_spawn(&pid, VIRELLE_SANDBOX_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  stdoutFd = fds[0];
  return pid;
}

// Runs the program to its end (admin commands, --help).
inline RunResult RunSandbox(std::vector<std::string> args,
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
  RunResult result;
  int out = -1;
  const pid_t pid = Spawn(std::move(args), env, out, "");
  if (pid < 0) {
    return result;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(out, buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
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
    pid = Spawn(std::move(args), env, out, stderrFile);
    if (pid < 0) {
      failure = "could not start the program";
      return false;
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{out, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        failure = "no listening line";
        Stop();
        return false;
      }
      char c = 0;
      if (::read(out, &c, 1) != 1) {
        failure = "the program ended: " + Log();
        Stop();
        return false;
      }
      line.push_back(c);
    }
    const auto colon = line.rfind(':');
    port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    return true;
  }

  void Stop() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
      pid = -1;
    }
    if (out >= 0) {
      ::close(out);
      out = -1;
    }
  }

  std::uint16_t Port() const { return port; }
  const std::string& Failure() const { return failure; }
  std::string Log() const {
    std::ifstream in(logFile);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  pid_t pid = -1;
  int out = -1;
  std::uint16_t port = 0;
  std::string failure;
  std::string logFile;
};

struct HttpAnswer {
  unsigned status = 0;
  std::string body;
};

// One plain-HTTP request to 127.0.0.1:port; status 0 when the exchange itself failed.
inline HttpAnswer Request(std::uint16_t port, const std::string& method, const std::string& target,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          const std::string& body = "") {
  namespace beast = boost::beast;
  namespace http = beast::http;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.expires_after(std::chrono::seconds(30));
  stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port),
                 ec);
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

// A connection that sends part of a request and then nothing, as a slow client does.
class HalfSentRequest {
 public:
  explicit HalfSentRequest(std::uint16_t port) {
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port),
                   ec);
    if (!ec) {
      const std::string start = "POST /api/authentication?email=slow HTTP/1.1\r\nHost: x\r\n";
      boost::asio::write(stream.socket(), boost::asio::buffer(start), ec);
    }
  }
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
