#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/draw_list.h"
#include "platform/engine/input.h"
#include "platform/sdl/draw_list_renderer.h"

namespace quarzel {

// The game's window: the 720 x 1280 canvas letterboxed into it, mouse, touch,
// wheel and keyboard turned into canvas-space input events.
class SdlWindow {
 public:
  ~SdlWindow();
  // Null with `error` set when no window can be opened (no display, for one).
  static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height,
                                         const std::string& regularFont,
                                         const std::string& boldFont, std::string& error);

  // Events since the last call; `quit` is set when the window is closed.
  std::vector<InputEvent> PollEvents(bool& quit);
  void Present(const DrawList& list);
  // Typing goes to the game only while a text field has the focus.
  void SetTextInput(bool active);

 private:
  SdlWindow() = default;
  SDL_Rect Viewport() const;
  Vec2 ToCanvas(float windowX, float windowY) const;
  int TouchId(SDL_FingerID finger);

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<DrawListRenderer> drawer;
  std::map<SDL_FingerID, int> fingers;
  bool textInput = false;
};

// Renders a draw list with SDL's software renderer onto an off-screen 720 x 1280
// surface and saves it as PNG; needs no display.
bool SaveDrawListPng(const DrawList& list, const std::string& path, const std::string& regularFont,
                     const std::string& boldFont, std::string& error);

}  // namespace quarzel
