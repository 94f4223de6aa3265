#pragma once

#include <string>

namespace quarzel {

// The signed-in account shared by the clients of one server; main thread only.
struct ServerSession {
  std::string uid;
  std::string token;
};

}  // namespace quarzel
