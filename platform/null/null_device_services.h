#pragma once

#include <functional>
#include <string>
#include <utility>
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
    return opensUrls;
  }
  void Vibrate() override { ++vibrations; }
  // Kept until a test answers it; headless runs have no picker to show.
  void PickImage(const std::string& title, const std::string& mimeFilter,
                 std::function<void(ImagePick)> done) override {
    imagePicks.push_back(PickRequest{title, mimeFilter, std::move(done)});
  }
  // Answers the oldest open picker request on the calling thread; false when none is open.
  bool AnswerImagePick(ImagePick answer) {
    if (imagePicks.empty())
      return false;
    auto done = std::move(imagePicks.front().done);
    imagePicks.erase(imagePicks.begin());
    if (done)
      done(std::move(answer));
    return true;
  }
  void Quit() override { quit = true; }
  bool QuitRequested() const override { return quit; }

  struct PickRequest {
    std::string title;
    std::string mimeFilter;
    std::function<void(ImagePick)> done;
  };

  std::string clipboard;
  std::vector<PickRequest> imagePicks;
  std::vector<std::string> openedUrls;
  // False: as a device with no browser to open an address in.
  bool opensUrls = true;
  int vibrations = 0;
  bool quit = false;
};

}  // namespace quarzel
