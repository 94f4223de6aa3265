#include "tools/virelle_sandbox/connection_caps.h"

namespace virelle {

ConnectionCaps::ConnectionCaps(std::size_t overall, std::size_t perAddress)
    : overall(overall), perAddress(perAddress) {}

bool ConnectionCaps::Admit(const std::string& address) {
  if (open >= overall || OpenFrom(address) >= perAddress) {
    return false;
  }
  ++open;
  ++byAddress[address];
  return true;
}

void ConnectionCaps::Release(const std::string& address) {
  const auto it = byAddress.find(address);
  if (it == byAddress.end()) {
    return;
  }
  --open;
  if (--it->second == 0) {
    byAddress.erase(it);
  }
}

std::size_t ConnectionCaps::OpenFrom(const std::string& address) const {
  const auto it = byAddress.find(address);
  return it == byAddress.end() ? 0 : it->second;
}

}  // namespace virelle
