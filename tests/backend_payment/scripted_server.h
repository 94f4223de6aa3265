#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace payment_test {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
};

struct ScriptedReply {
  unsigned status = 200;
  std::string body;
};

// A loopback HTTP (or, given a TLS context, HTTPS) server that records each request and
// answers what the test's responder says. One connection at a time.
class ScriptedServer {
 public:
  using Responder = std::function<ScriptedReply(const RecordedRequest&)>;

  explicit ScriptedServer(Responder responder, boost::asio::ssl::context* tls = nullptr);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t Port() const { return port; }
  std::vector<RecordedRequest> Requests();

 private:
  void Accept();
  void Serve(boost::asio::ip::tcp::socket socket);

  Responder responder;
  boost::asio::ssl::context* tls;
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor;
  std::uint16_t port = 0;
  std::mutex mutex;
  std::vector<RecordedRequest> requests;
  std::thread thread;
};

}  // namespace payment_test
