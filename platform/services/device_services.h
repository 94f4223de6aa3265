#pragma once

#include <functional>
#include <string>

namespace quarzel {

// What the gallery picker answered: the chosen file, or an empty path when the player
// cancelled; `error` says why no picker could be shown (then the path is empty too).
struct ImagePick {
  std::string path;
  std::string error;
};

// The device services the game reaches outside the engine: clipboard, the browser,
// vibration, the image gallery picker and quitting. The SDL back end provides the real
// ones; tests record.
class DeviceServices {
 public:
  virtual ~DeviceServices() = default;
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual std::string GetClipboardText() = 0;
  // False when no browser could be asked to open it.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void Vibrate() = 0;
  // Opens the picker for one image file of the MIME filter ("image/*") under `title` and
  // returns at once. `done` runs exactly once, on a thread of the service's choosing (the
  // SDL one answers from its worker thread), so callers hand it to the main thread.
  virtual void PickImage(const std::string& title, const std::string& mimeFilter,
                         std::function<void(ImagePick)> done) = 0;
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
};

}  // namespace quarzel
