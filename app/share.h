#pragma once

#include <string>

namespace quarzel {

// The plain share action: the share sheet with the deployment's subject line and the
// game's link text. Plays no button sound.
class Share {
 public:
  static constexpr const char* kText = "GAME LINK HERE";
  // The notice the share sheet returned, empty when there is no sheet.
  static std::string share();
};

}  // namespace quarzel
