#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quarzel::server {

// How many connections are open, overall and per remote address. A connection holds a
// Slot for its whole life (HTTP and then WebSocket); the count drops when the Slot goes.
class ConnectionLimits : public std::enable_shared_from_this<ConnectionLimits> {
 public:
  class Slot {
   public:
    Slot(std::shared_ptr<ConnectionLimits> limits, std::string address);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    std::shared_ptr<ConnectionLimits> limits;
    std::string address;
  };

  ConnectionLimits(std::size_t overall, std::size_t perAddress);

  // A slot for a new connection from `address`, or null when either cap is reached.
  std::unique_ptr<Slot> Take(const std::string& address);
  std::size_t Open() const;
  std::size_t OpenFrom(const std::string& address) const;

 private:
  void Release(const std::string& address);

  const std::size_t overall;
  const std::size_t perAddress;
  mutable std::mutex mutex;
  std::size_t open = 0;
  std::unordered_map<std::string, std::size_t> byAddress;
};

}  // namespace quarzel::server
