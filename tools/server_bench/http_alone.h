#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quarzel::server_bench {

// HTTP on loopback with nothing behind it: every request is read whole and answered 200
// with one fixed body, on as many I/O loops as the server runs, with the server's own
// transport (a strand per connection, a deadline moved on every read and write). What the
// same clients measure against it is the most any HTTP server on this machine could do
// for them, the database and the server's own work aside.
class HttpAlone {
 public:
  HttpAlone(int threads, std::string body);
  ~HttpAlone();
  HttpAlone(const HttpAlone&) = delete;
  HttpAlone& operator=(const HttpAlone&) = delete;

  std::uint16_t Port() const;

 private:
  struct Loops;
  std::unique_ptr<Loops> loops;
};

}  // namespace quarzel::server_bench
