#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarzel {

// Where a service lives: "https://host[:port][/base]", or "http://host[:port][/base]" for a
// loopback host only, so nothing travels in the clear over a real network.
struct ServiceUrl {
  bool secure = true;
  std::string host;  // without brackets for IPv6 literals
  std::uint16_t port = 443;
  std::string basePath;  // "" or "/a/b", never with a trailing '/'

  // The Host header value: the port only when it is not the scheme's default.
  std::string HostHeader() const;
  std::string ToText() const;
  bool SameOrigin(const ServiceUrl& other) const;
};

struct ServiceUrlParse {
  std::optional<ServiceUrl> url;
  std::string error;
};

ServiceUrlParse ParseServiceUrl(std::string_view text);

// True for "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(std::string_view host);

// A path segment with everything but the unreserved characters percent-encoded.
std::string EncodePathSegment(std::string_view segment);

// "a/b c" as "/a/b%20c": each '/'-separated segment encoded; empty for an empty path.
std::string EncodePath(std::string_view path);

}  // namespace quarzel
