#include "platform/sdl/sdl_device_services.h"

#include <SDL2/SDL.h>

namespace quarzel {

void SdlDeviceServices::SetClipboardText(const std::string& text) {
  SDL_SetClipboardText(text.c_str());
}

std::string SdlDeviceServices::GetClipboardText() {
  char* text = SDL_GetClipboardText();
  std::string result = text != nullptr ? text : "";
  SDL_free(text);
  return result;
}

bool SdlDeviceServices::OpenUrl(const std::string& url) {
  // Only web addresses leave the game; anything else could start a local program.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    return false;
  return SDL_OpenURL(url.c_str()) == 0;
}

void SdlDeviceServices::Vibrate() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) == SDL_FALSE)
      continue;
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
      SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, 300);
      SDL_GameControllerClose(pad);
    }
  }
}

}  // namespace quarzel
