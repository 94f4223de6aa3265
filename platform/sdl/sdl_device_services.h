#pragma once

#include "platform/services/device_services.h"

namespace quarzel {

// Clipboard, browser and quit through SDL; a desktop has no vibration motor, so
// Vibrate uses a rumble-capable controller when one is attached and otherwise does nothing.
class SdlDeviceServices : public DeviceServices {
 public:
  void SetClipboardText(const std::string& text) override;
  std::string GetClipboardText() override;
  bool OpenUrl(const std::string& url) override;
  void Vibrate() override;
  void Quit() override { quit = true; }
  bool QuitRequested() const override { return quit; }

 private:
  bool quit = false;
};

}  // namespace quarzel
