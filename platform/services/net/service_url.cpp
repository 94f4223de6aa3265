/*
 * Parses and formats service addresses and builds encoded request paths. ParseServiceUrl cuts the
 * text from left to right into scheme, authority and path, and sets `url` only after its checks
 * have passed; otherwise `error` says what was wrong. Plain http is accepted for a loopback host
 * alone, which IsLoopbackHost decides from the text without a name lookup.
 */
#include "platform/services/net/service_url.h"

#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>

namespace quarzel {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A colon is refused, so an IPv6 address without brackets does not get through as a host name.
bool ValidHostName(std::string_view host) {
  if (host.empty() || host.size() > 253)
    return false;
  for (char c : host) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    if (!ok)
      return false;
  }
  return true;
}

}  // namespace

// Host "::1" with port 8443 gives "[::1]:8443"; with the scheme's default port it gives "[::1]".
// The brackets keep the address's colons apart from the port's.
std::string ServiceUrl::HostHeader() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  std::string h = ipv6 ? "[" + host + "]" : host;
  const std::uint16_t defaultPort = secure ? 443 : 80;
  if (port != defaultPort)
    h += ":" + std::to_string(port);
  return h;
}

std::string ServiceUrl::ToText() const {
  return std::string(secure ? "https://" : "http://") + HostHeader() + basePath;
}

// The host keeps the case it was written in, so both sides are lowered here; base paths are not
// compared.
bool ServiceUrl::SameOrigin(const ServiceUrl& other) const {
  return secure == other.secure && Lower(host) == Lower(other.host) && port == other.port;
}

bool IsLoopbackHost(std::string_view host) {
  if (Lower(host) == "localhost")
    return true;
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(std::string(host), ec);
  return !ec && address.is_loopback();
}

ServiceUrlParse ParseServiceUrl(std::string_view text) {
  ServiceUrlParse out;
  ServiceUrl url;
  std::string_view rest = text;
  const std::size_t scheme = rest.find("://");
  if (scheme == std::string_view::npos) {
    out.error = "the address needs a scheme (https:// or, for this machine, http://)";
    return out;
  }
  const std::string schemeName = Lower(rest.substr(0, scheme));
  if (schemeName == "https") {
    url.secure = true;
    url.port = 443;
  } else if (schemeName == "http") {
    url.secure = false;
    url.port = 80;
  } else {
    out.error = "unsupported scheme \"" + schemeName + "\" (use https, or http for loopback)";
    return out;
  }
  rest.remove_prefix(scheme + 3);
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  if (authority.find('@') != std::string_view::npos) {
    out.error = "credentials do not belong in the address";
    return out;
  }
  std::string_view portText;
  // Kept apart from `portText` so that "host:" with nothing after the colon is an invalid port,
  // not the default one.
  bool hasPort = false;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      out.error = "unterminated IPv6 literal";
      return out;
    }
    // For "[::1]" the bracket closes at index 4, so substr(1, 3) yields "::1".
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        out.error = "unexpected text after the IPv6 literal";
        return out;
      }
      portText = after.substr(1);
      hasPort = true;
    }
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(url.host, ec);
    if (ec) {
      out.error = "invalid IPv6 literal";
      return out;
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      authority = authority.substr(0, colon);
      hasPort = true;
    }
    url.host = std::string(authority);
    if (!ValidHostName(url.host)) {
      out.error = "invalid host name";
      return out;
    }
  }
  if (hasPort) {
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // The whole text must be a number from 1 to 65535: "80x" stops early, "70000" is too large,
    // and an empty text sets `ec`.
    if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 ||
        value > 65535) {
      out.error = "invalid port";
      return out;
    }
    url.port = static_cast<std::uint16_t>(value);
  }
  // "/" becomes "" and "/a/b/" becomes "/a/b", so a path starting with '/' can be appended
  // directly.
  while (!path.empty() && path.back() == '/')
    path.remove_suffix(1);
  if (path.find_first_of("?#") != std::string_view::npos) {
    out.error = "the address may not carry a query or fragment";
    return out;
  }
  url.basePath = std::string(path);
  if (!url.secure && !IsLoopbackHost(url.host)) {
    out.error = "plain http is only allowed to this machine (loopback); use https";
    return out;
  }
  out.url = std::move(url);
  return out;
}

std::string EncodePathSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(segment.size());
  for (char ch : segment) {
    // A negative char would index outside kHex; as unsigned, a space (0x20) gives digits 2 and 0,
    // hence "%20".
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string EncodePath(std::string_view path) {
  std::string target;
  if (path.empty())
    return target;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // On the last segment `slash` is npos, and substr clamps the huge count to the end of the
    // text. Empty segments stay: "a/" gives "/a/".
    target += "/" + EncodePathSegment(path.substr(start, slash - start));
    if (slash == std::string_view::npos)
      break;
    start = slash + 1;
  }
  return target;
}

}  // namespace quarzel
