#pragma once

#include "app/ports/share_sheet.h"

namespace quarzel {

class DeviceServices;

// Desktops have no share sheet: the text goes to the clipboard and the screen says so.
class ClipboardShareSheet : public ShareSheet {
 public:
  explicit ClipboardShareSheet(DeviceServices& device) : device(device) {}
  std::string Share(const std::string& subject, const std::string& text) override;

 private:
  DeviceServices& device;
};

}  // namespace quarzel
