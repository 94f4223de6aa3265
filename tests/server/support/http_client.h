#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace quarzel::server::testing {

struct HttpResult {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;
  nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
  std::string ErrorCode() const {
    const nlohmann::json j = Json();
    return j.is_object() && j.contains("error") ? j["error"].value("code", "") : "";
  }
};

// A blocking HTTP/1.1 client on one keep-alive connection to 127.0.0.1:port. The target is
// sent exactly as given, so tests can send paths no browser would.
class HttpClient {
 public:
  explicit HttpClient(std::uint16_t port);
  ~HttpClient();

  HttpResult Send(const std::string& method, const std::string& target,
                  const std::string& body = "", const std::string& token = "",
                  const std::map<std::string, std::string>& headers = {});
  HttpResult Get(const std::string& target, const std::string& token = "") {
    return Send("GET", target, "", token);
  }
  HttpResult Put(const std::string& target, const std::string& body,
                 const std::string& token = "") {
    return Send("PUT", target, body, token);
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace quarzel::server::testing
