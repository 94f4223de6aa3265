#pragma once

#include <string>
#include <vector>

#include "platform/services/device_services.h"

namespace quarzel {

// Device services with no device: the clipboard is kept in memory and every
// request is recorded for tests and headless runs.
class NullDeviceServices : public DeviceServices {
 public:
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  std::string GetClipboardText() override { return clipboard; }
  bool OpenUrl(const std::string& url) override {
    openedUrls.push_back(url);
    return true;
  }
  void Vibrate() override { ++vibrations; }
  void Quit() override { quit = true; }
  bool QuitRequested() const override { return quit; }

  std::string clipboard;
  std::vector<std::string> openedUrls;
  int vibrations = 0;
  bool quit = false;
};

}  // namespace quarzel
