#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/canvas.h"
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
  // Sleeps until an event arrives or `seconds` pass, then takes what has come, like
  // PollEvents. True when anything arrived (also a wake-up or a window change).
  bool WaitEvents(double seconds, std::vector<InputEvent>& events, bool& quit);
  // Wakes a WaitEvents in progress; callable from any thread.
  static void Wake();
  // The shortest time between two presented frames: one refresh of the window's display.
  double RefreshSeconds() const;
  // Draws the list unless it is the one on screen and the window needs no repaint.
  // True when it drew.
  bool PresentIfChanged(const DrawList& list);
  void Present(const DrawList& list);
  // Presents the list and saves what the window shows of the canvas (its letterboxed
  // viewport, at the window's own resolution) as PNG: the window's real picture.
  bool PresentAndSavePng(const DrawList& list, const std::string& path, std::string& error);
  // Typing goes to the game only while a text field has the focus.
  void SetTextInput(bool active);
  // The viewport's pixels per canvas pixel (high-density screens count their own pixels).
  float OutputScale() const;

 private:
  SdlWindow() = default;
  SDL_Rect Viewport() const;
  // Clears and draws the list into the letterboxed viewport, which it returns.
  SDL_Rect Draw(const DrawList& list);
  Vec2 ToCanvas(float windowX, float windowY) const;
  int TouchId(SDL_FingerID finger);
  void Translate(const SDL_Event& e, std::vector<InputEvent>& events, bool& quit, int ww, int wh);

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<DrawListRenderer> drawer;
  std::map<SDL_FingerID, int> fingers;
  bool textInput = false;
  bool repaint = true;  // the window was exposed, resized or never drawn
  DrawList shown;       // the list on screen
};

// Renders a draw list with SDL's software renderer onto an off-screen surface `width`
// pixels wide (the canvas's shape, 720 x 1280 by default, as a window of that size
// draws it) and saves it as PNG; needs no display.
bool SaveDrawListPng(const DrawList& list, const std::string& path, const std::string& regularFont,
                     const std::string& boldFont, std::string& error,
                     int width = static_cast<int>(Canvas::kReferenceWidth));

}  // namespace quarzel
