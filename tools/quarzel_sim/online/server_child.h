#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace quarzel::sim {

// quarzel-server as a child process on a free loopback port, with its data in a new
// temporary folder that goes with it.
class ServerChild {
 public:
  explicit ServerChild(const std::string& binary);
  ~ServerChild();
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;

  bool Started() const { return port != 0; }
  std::uint16_t Port() const { return port; }
  const std::string& Error() const { return error; }

 private:
  pid_t pid = -1;
  std::uint16_t port = 0;
  std::string dataDir;
  std::string error;
};

}  // namespace quarzel::sim
