#pragma once

#include <string>

namespace quarzel {

// The device's share sheet. Returns a short notice for the screen to show when the
// device has no sheet of its own and did something else (the desktop copies the text).
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual std::string Share(const std::string& subject, const std::string& text) = 0;
};

}  // namespace quarzel
