// The server's REST surface below the HTTP parser: each input is one request, written as
//
//   METHOD TARGET
//   Header-Name: value
//   ...
//   (empty line)
//   body
//
// and goes through the same steps the server takes once the parser has read it: the body
// limit of its target, the early check of a large body's headers (Admit), then the API
// handler on a SQLite store in memory. In the Authorization header "$PLAYER" stands for the
// session token of a signed-up player and "$ADMIN" for the admin credential; "$UID" in the
// target and the body stands for the player's uid, so that the signed-in paths are reached.
//
// Every answer must be a well-formed one: a status the API gives, never the 500 of an
// unexpected exception, and a JSON body wherever JSON is declared. After each input the
// tree is put back as it was and the player is signed in again, so an input that fails
// fails the same way when it is run alone.

#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/memory_server.h"
#include "server/http/api_handler.h"
#include "server/push/push_hub.h"

namespace {

namespace http = boost::beast::http;
using namespace quarzel::server;

using quarzel::fuzz::ReplaceAll;
using quarzel::fuzz::Require;

boost::beast::string_view Beast(std::string_view text) {
  return {text.data(), text.size()};
}

bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty())
    return false;
  for (char c : text) {
    if (!IsTokenChar(c))
      return false;
  }
  return true;
}

// What the HTTP parser lets through: visible characters in the target, no control
// characters but tab in a header value.
bool IsTarget(std::string_view text) {
  if (text.empty())
    return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F)
      return false;
  }
  return true;
}

bool IsFieldValue(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F)
      return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The REST handler on a store in memory with one signed-up player.
class Server {
 public:
  // Inputs between fresh databases: the tree is reset after every input, but stored files
  // and sessions are not, and must not pile up without end over millions of inputs.
  static constexpr int inputsPerDatabase = 20000;

  Server()
      : parts({"player"}),
        push(parts.metrics),
        handler(*parts.store, *parts.auth, push, parts.metrics),
        uid(parts.players.front().uid) {}

  quarzel::fuzz::MemoryServer parts;
  PushHub push;
  ApiHandler handler;
  const std::string uid;
  int inputs = 0;
};

std::unique_ptr<Server>& TheServer() {
  static std::unique_ptr<Server> server;
  if (!server || server->inputs >= Server::inputsPerDatabase) {
    server.reset();
    server = std::make_unique<Server>();
  }
  return server;
}

void CheckAnswer(const HttpResponse& response) {
  const unsigned status = response.result_int();
  Require(status >= 200 && status <= 599);
  // A 500 is an exception nobody meant to throw.
  Require(status != 500);
  const auto type = response[http::field::content_type];
  if (std::string_view(type.data(), type.size()) == "application/json") {
    Require(!nlohmann::json::parse(response.body(), nullptr, false).is_discarded());
    if (status >= 400) {
      const nlohmann::json body = nlohmann::json::parse(response.body());
      Require(body.contains("error") && body["error"]["code"].is_string() &&
              body["error"]["message"].is_string());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  if (lineEnd == std::string_view::npos)
    return 0;
  const std::string_view requestLine = Trim(input.substr(0, lineEnd));
  input.remove_prefix(lineEnd + 1);
  const std::size_t space = requestLine.find(' ');
  if (space == std::string_view::npos)
    return 0;
  const std::string_view method = requestLine.substr(0, space);
  std::string target(Trim(requestLine.substr(space + 1)));
  if (!IsToken(method))
    return 0;

  std::unique_ptr<Server>& server = TheServer();
  ++server->inputs;
  ReplaceAll(target, "$UID", server->uid);
  if (!IsTarget(target))
    return 0;

  HttpRequest request;
  request.version(11);
  const http::verb verb = http::string_to_verb(Beast(method));
  if (verb == http::verb::unknown)
    request.method_string(Beast(method));
  else
    request.method(verb);
  request.target(target);
  while (true) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (Trim(line).empty())
      break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
      return 0;
    std::string value(Trim(line.substr(colon + 1)));
    if (!IsFieldValue(value))
      return 0;
    value = server->parts.WithTokens(std::move(value));
    request.insert(Beast(line.substr(0, colon)), value);
  }
  std::string body(input);
  ReplaceAll(body, "$UID", server->uid);
  request.body() = std::move(body);
  request.prepare_payload();

  ApiHandler& handler = server->handler;
  (void)handler.RouteLabel(target);
  (void)handler.SlowLane(target);
  if (request.body().size() > handler.BodyLimit(target))
    return 0;  // the server answers 413 before the handler sees the request
  bool answered = false;
  if (request.body().size() > RequestHandler::admitAbove) {
    if (const std::optional<HttpResponse> refusal = handler.Admit(request.base(), "192.0.2.9")) {
      Require(refusal->result_int() >= 400);
      CheckAnswer(*refusal);
      answered = true;
    }
  }
  if (!answered)
    CheckAnswer(handler.Handle(request, "192.0.2.9"));
  server->parts.Reset();
  return 0;
}
