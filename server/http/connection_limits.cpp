/*
 * Caps how many connections may be open, overall and per address. Take counts a connection and
 * hands back a Slot, whose destructor calls Release to undo the count, so holders have nothing to
 * release by hand. Both counts change together under one mutex.
 */
#include "server/http/connection_limits.h"

namespace quarzel::server {

ConnectionLimits::Slot::Slot(std::shared_ptr<ConnectionLimits> limits, std::string address)
    : limits(std::move(limits)), address(std::move(address)) {}

ConnectionLimits::Slot::~Slot() {
  limits->Release(address);
}

ConnectionLimits::ConnectionLimits(std::size_t overall, std::size_t perAddress)
    : overall(overall), perAddress(perAddress) {}

std::unique_ptr<ConnectionLimits::Slot> ConnectionLimits::Take(const std::string& address) {
  {
    std::lock_guard lock(mutex);
    const auto it = byAddress.find(address);
    const std::size_t fromAddress = it == byAddress.end() ? 0 : it->second;
    if (open >= overall || fromAddress >= perAddress)
      return nullptr;
    ++open;
    // operator[] starts an unseen address at zero, so its first connection makes the count 1.
    ++byAddress[address];
  }
  return std::make_unique<Slot>(shared_from_this(), address);
}

std::size_t ConnectionLimits::Open() const {
  std::lock_guard lock(mutex);
  return open;
}

std::size_t ConnectionLimits::OpenFrom(const std::string& address) const {
  std::lock_guard lock(mutex);
  const auto it = byAddress.find(address);
  return it == byAddress.end() ? 0 : it->second;
}

void ConnectionLimits::Release(const std::string& address) {
  std::lock_guard lock(mutex);
  --open;
  const auto it = byAddress.find(address);
  // Erasing at zero keeps the map to addresses that still have open connections.
  if (it != byAddress.end() && --it->second == 0)
    byAddress.erase(it);
}

}  // namespace quarzel::server
