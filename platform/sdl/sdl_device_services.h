#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/device_services.h"

namespace quarzel {

// Clipboard, browser and quit through SDL; a desktop has no vibration motor, so
// Vibrate uses a rumble-capable controller when one is attached and otherwise does nothing.
// The gallery picker is the desktop's file dialog: zenity, else kdialog, run as a child
// process (fixed argument list, no shell) from a worker thread.
class SdlDeviceServices : public DeviceServices {
 public:
  SdlDeviceServices();
  ~SdlDeviceServices() override;
  SdlDeviceServices(const SdlDeviceServices&) = delete;
  SdlDeviceServices& operator=(const SdlDeviceServices&) = delete;

  void SetClipboardText(const std::string& text) override;
  std::string GetClipboardText() override;
  bool OpenUrl(const std::string& url) override;
  void Vibrate() override;
  void PickImage(const std::string& title, const std::string& mimeFilter,
                 std::function<void(ImagePick)> done) override;
  void Quit() override { quit = true; }
  bool QuitRequested() const override { return quit; }

  // Folders searched for the dialog programs, in order; $PATH by default.
  std::vector<std::string> pickerSearchPath;
  // Where a missing picker is reported; stderr by default.
  std::function<void(const std::string&)> log;

  // The argument list of the dialog for `program` ("zenity" or "kdialog"); public so the
  // fixed form of the command can be checked.
  static std::vector<std::string> PickerArguments(const std::string& program,
                                                  const std::string& title,
                                                  const std::string& mimeFilter);

 private:
  ImagePick RunPicker(const std::string& title, const std::string& mimeFilter);
  std::string FindProgram(const std::string& name) const;

  bool quit = false;
  std::mutex mutex;
  std::vector<std::thread> workers;
  // Dialogs still open, ended when the services go away so the workers can finish.
  std::vector<pid_t> children;
  bool closing = false;
};

}  // namespace quarzel
