#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarzel {

// Why an exchange produced no HTTP answer. Stored and logged by name.
enum class HttpFailure {
  None,
  InvalidRequest,
  InsecureRefused,
  Resolve,
  Connect,
  Tls,
  Timeout,
  TooLarge,
  Protocol,
  Cancelled,
};

std::string ToName(HttpFailure failure);
std::optional<HttpFailure> HttpFailureFromName(std::string_view name);

struct HttpRequest {
  std::string method = "GET";
  // Origin-form target, starting with '/', already percent-encoded.
  std::string target = "/";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType;  // sent only with a body
  std::chrono::milliseconds timeout{15000};
  std::size_t maxResponseBytes = std::size_t{1024} * 1024;
};

struct HttpResponse {
  HttpFailure failure = HttpFailure::None;
  int status = 0;
  std::string body;
  std::string contentType;
  // For logs: what went wrong, never a header or body of the request.
  std::string error;

  bool Answered() const { return failure == HttpFailure::None; }
  bool Ok() const { return Answered() && status >= 200 && status < 300; }
};

}  // namespace quarzel
