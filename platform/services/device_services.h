#pragma once

#include <string>

namespace quarzel {

// The device services the game reaches outside the engine: clipboard, the browser,
// vibration and quitting. The SDL back end provides the real ones; tests record.
class DeviceServices {
 public:
  virtual ~DeviceServices() = default;
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual std::string GetClipboardText() = 0;
  // False when no browser could be asked to open it.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void Vibrate() = 0;
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
};

}  // namespace quarzel
