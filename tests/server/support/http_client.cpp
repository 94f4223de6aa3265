/*
 * Sends blocking HTTP requests over one TCP connection that is opened on the first Send and kept
 * for later ones. A null stream means "not connected": Send connects when it finds none, and drops
 * the stream after an error or a response that ends the connection.
 */
#include "tests/server/support/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace quarzel::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct HttpClient::Impl {
  std::uint16_t port;
  asio::io_context ioc;
  std::unique_ptr<beast::tcp_stream> stream;
  beast::flat_buffer buffer;

  void Connect() {
    stream = std::make_unique<beast::tcp_stream>(ioc);
    stream->connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Bytes left over from the previous connection would otherwise be parsed as the start of the
    // next response.
    buffer.clear();
  }
};

HttpClient::HttpClient(std::uint16_t port) : impl(std::make_unique<Impl>()) {
  impl->port = port;
}
HttpClient::~HttpClient() = default;

HttpResult HttpClient::Send(const std::string& method, const std::string& target,
                            const std::string& body, const std::string& token,
                            const std::map<std::string, std::string>& headers) {
  // Attempt 0 may reuse the old stream; attempt 1 has to connect anew, since the catch block
  // dropped it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (!impl->stream)
        impl->Connect();
      http::request<http::string_body> req{http::string_to_verb(method), target, 11};
      req.set(http::field::host, "127.0.0.1");
      if (!token.empty())
        req.set(http::field::authorization, "Bearer " + token);
      for (const auto& [name, value] : headers)
        req.set(name, value);
      req.body() = body;
      // Derives Content-Length from the body, so it must come after the body is set.
      req.prepare_payload();
      http::write(*impl->stream, req);
      http::response_parser<http::string_body> parser;
      // Beast's default limit for a response body is 8 MB; this raises it to 209,715,200 bytes.
      parser.body_limit(std::uint64_t{200} * 1024 * 1024);
      http::read(*impl->stream, impl->buffer, parser);
      auto res = parser.release();
      HttpResult result;
      result.status = static_cast<int>(res.result_int());
      result.body = res.body();
      for (const auto& field : res) {
        // When a field name repeats, the last value replaces the earlier ones.
        result.headers[std::string(field.name_string())] = std::string(field.value());
      }
      if (!res.keep_alive())
        impl->stream.reset();
      return result;
    } catch (const std::exception&) {
      // The server may have closed an idle keep-alive connection; try once on a new one.
      impl->stream.reset();
      if (attempt == 1)
        throw;
    }
  }
  return {};
}

}  // namespace quarzel::server::testing
