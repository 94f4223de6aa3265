/*
 * Puts subject and text on the clipboard, one per line, and returns a notice quoting only the
 * text.
 */
#include "app/ports/clipboard_share_sheet.h"

#include "platform/services/device_services.h"

namespace quarzel {

std::string ClipboardShareSheet::Share(const std::string& subject, const std::string& text) {
  device.SetClipboardText(subject.empty() ? text : subject + "\n" + text);
  return "Copied to the clipboard: " + text;
}

}  // namespace quarzel
