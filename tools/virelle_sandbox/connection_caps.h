#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace virelle {

// The open connections, overall and per client address, held to two caps so that one
// address (a stuck client, or a test gone wrong) cannot take every place. Not locked: the
// server touches it on its I/O thread only.
class ConnectionCaps {
 public:
  ConnectionCaps(std::size_t overall, std::size_t perAddress);

  // Counts a new connection from `address` and says true; false, counting nothing, when
  // either cap is reached.
  bool Admit(const std::string& address);
  // Ends a connection that Admit counted.
  void Release(const std::string& address);

  std::size_t Open() const { return open; }
  std::size_t OpenFrom(const std::string& address) const;

 private:
  std::size_t overall;
  std::size_t perAddress;
  std::size_t open = 0;
  // Only addresses with a connection open, so the map is no larger than the overall cap.
  std::unordered_map<std::string, std::size_t> byAddress;
};

}  // namespace virelle
