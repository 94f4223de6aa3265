/*
 * Opens the SDL window, turns its events into canvas-space input and shows draw lists in a centred
 * viewport of the canvas's shape. PollEvents and WaitEvents drain SDL's queue through Translate,
 * which places pointers with ToCanvas; drawing uses the same Viewport, so input and picture stay
 * aligned. PresentIfChanged compares each list with `shown` and skips equal ones unless Translate
 * has set `repaint`. SaveDrawListPng draws the same way without a window, on a software renderer
 * of its own.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/canvas.h"

namespace quarzel {
namespace {

constexpr Color kLetterbox{12, 18, 16, 255};

// An SDL event of our own that only ends a wait.
Uint32 WakeEventType() {
  // Registered on the first call and the same value afterwards. SDL returns the highest Uint32
  // when no event type is left, which Wake tests for.
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// Maps the editing and navigation keys; the rest give Key::None, which Translate drops. Typed
// characters arrive separately as SDL_TEXTINPUT.
Key TranslateKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    default:
      return Key::None;
  }
}

}  // namespace

SdlWindow::~SdlWindow() {
  // Torn down in reverse order of creation: the drawer works on the renderer, and the renderer
  // belongs to the window.
  drawer.reset();
  if (renderer != nullptr)
    SDL_DestroyRenderer(renderer);
  if (window != nullptr)
    SDL_DestroyWindow(window);
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height,
                                           const std::string& regularFont,
                                           const std::string& boldFont, std::string& error) {
  // Held by the unique_ptr from the start, so each early return below runs the destructor, which
  // frees whatever was created by then.
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  // SDL's software renderer draws into the window's surface, which SDL by default shows
  // through an OpenGL texture: that loads the whole GL stack (LLVM alone is some 55 MB
  // resident under Mesa) to show a picture the X server can be sent as it is. The GPU
  // renderers never use the window surface, so they lose nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  w->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w->window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  w->renderer =
      SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Without a usable accelerated renderer the window falls back to software drawing, which is
  // asked for without vsync.
  if (w->renderer == nullptr)
    w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
  if (w->renderer == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  // SDL's software renderer draws onto the window's surface, of the window's format.
  w->drawer = std::make_unique<DrawListRenderer>(w->renderer, regularFont, boldFont,
                                                 SDL_GetWindowPixelFormat(w->window));
  // Brings SDL in line with `textInput`, which starts false; SetTextInput acts only on a change
  // from that value.
  SDL_StopTextInput();
  WakeEventType();  // registered on the main thread, before any service thread asks
  return w;
}

// The largest canvas-shaped rectangle that fits the output, centred. For 1920 x 1080 the scale is
// min(2.667, 0.84375) = 0.84375, so the viewport is 607 x 1080 at x = (1920 - 607) / 2 = 656, y =
// 0.
SDL_Rect SdlWindow::Viewport() const {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  const float scale = std::min(static_cast<float>(w) / Canvas::kReferenceWidth,
                               static_cast<float>(h) / Canvas::kReferenceHeight);
  const int vw = static_cast<int>(Canvas::kReferenceWidth * scale);
  const int vh = static_cast<int>(Canvas::kReferenceHeight * scale);
  return SDL_Rect{(w - vw) / 2, (h - vh) / 2, vw, vh};
}

float SdlWindow::OutputScale() const {
  return static_cast<float>(Viewport().w) / Canvas::kReferenceWidth;
}

// Converts a window position to canvas coordinates, whose y runs upwards: the viewport's top edge
// becomes 1280. Nothing is clamped, so positions on the bars fall outside the canvas. With the 607
// pixel wide viewport at x = 656, the window's left edge gives (0 - 656) / 0.843, about -778.
Vec2 SdlWindow::ToCanvas(float windowX, float windowY) const {
  // Window coordinates are in points; the renderer may have more pixels (high DPI).
  int ww = 1;
  int wh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  int rw = 1;
  int rh = 1;
  SDL_GetRendererOutputSize(renderer, &rw, &rh);
  const float px = windowX * static_cast<float>(rw) / static_cast<float>(std::max(1, ww));
  const float py = windowY * static_cast<float>(rh) / static_cast<float>(std::max(1, wh));
  const SDL_Rect v = Viewport();
  const float scale = static_cast<float>(v.w) / Canvas::kReferenceWidth;
  return Vec2{(px - static_cast<float>(v.x)) / scale,
              Canvas::kReferenceHeight - (py - static_cast<float>(v.y)) / scale};
}

int SdlWindow::TouchId(SDL_FingerID finger) {
  if (auto it = fingers.find(finger); it != fingers.end())
    return it->second;
  // Takes the smallest id from 1 up that no finger holds. With fingers 1 and 2 down, lifting the
  // first frees id 1 for the next touch, while the other keeps 2.
  int id = 1;
  while (
      std::any_of(fingers.begin(), fingers.end(), [id](const auto& f) { return f.second == id; }))
    ++id;
  fingers[finger] = id;
  return id;
}

std::vector<InputEvent> SdlWindow::PollEvents(bool& quit) {
  std::vector<InputEvent> events;
  SDL_Event e;
  int ww = 1;
  int wh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  while (SDL_PollEvent(&e) != 0)
    Translate(e, events, quit, ww, wh);
  return events;
}

bool SdlWindow::WaitEvents(double seconds, std::vector<InputEvent>& events, bool& quit) {
  // Rounded up: a wait cut short only spins round the loop again.
  const int ms = static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 0.0, 1e6));
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms) == 0)
    return false;
  int ww = 1;
  int wh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  // The wait has already taken this event off the queue, so it is translated before the rest is
  // drained.
  Translate(e, events, quit, ww, wh);
  while (SDL_PollEvent(&e) != 0)
    Translate(e, events, quit, ww, wh);
  return true;
}

void SdlWindow::Wake() {
  const Uint32 type = WakeEventType();
  if (type == static_cast<Uint32>(-1))
    return;
  // The event carries no data; Translate ignores it in its default case, so WaitEvents returns
  // true even if it adds no input event.
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

double SdlWindow::RefreshSeconds() const {
  SDL_DisplayMode mode{};
  int hz = 0;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0)
    hz = mode.refresh_rate;
  // Falls back to the display's current mode when the window's mode gives no rate. A failed index
  // lookup is negative and is taken as display 0. A 144 Hz display yields about 0.0069 seconds.
  if (hz <= 0 &&
      SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) == 0)
    hz = mode.refresh_rate;
  // A display that does not say is taken as the common 60 Hz.
  return 1.0 / (hz > 0 ? hz : 60);
}

void SdlWindow::Translate(const SDL_Event& e, std::vector<InputEvent>& events, bool& quit, int ww,
                          int wh) {
  {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        // After these the window may no longer show the last frame, so the next PresentIfChanged
        // must draw even an unchanged list.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
          repaint = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          InputEvent f;
          f.type = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? InputEvent::Type::FocusGained
                                                                  : InputEvent::Type::FocusLost;
          events.push_back(f);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // SDL also reports touches as mouse events under this id. The finger cases below handle
        // them already, so without the test a tap would arrive twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
          break;
        events.push_back(InputEvent::Pointer(
            e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown
                                          : InputEvent::Type::PointerUp,
            ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y))));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
          break;
        events.push_back(InputEvent::Pointer(
            InputEvent::Type::PointerMove,
            ToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))));
        break;
      case SDL_MOUSEWHEEL: {
        InputEvent w;
        w.type = InputEvent::Type::Wheel;
        w.wheelY = e.wheel.preciseY;
        // The wheel event does not carry modifier keys, so the current keyboard state is asked
        // for.
        w.ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
        events.push_back(w);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so they are scaled to window
        // points first: 0.5 in a window 720 wide is 360.
        const Vec2 at =
            ToCanvas(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
        const int id = TouchId(e.tfinger.fingerId);
        const auto type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                          : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                   : InputEvent::Type::PointerMove;
        events.push_back(InputEvent::Pointer(type, at, id));
        // The id is released only after the up event has been built with it; from then on another
        // finger may receive it.
        if (e.type == SDL_FINGERUP)
          fingers.erase(e.tfinger.fingerId);
        break;
      }
      case SDL_TEXTINPUT: {
        InputEvent t;
        t.type = InputEvent::Type::Text;
        t.text = e.text.text;
        events.push_back(t);
        break;
      }
      case SDL_KEYDOWN: {
        const Key key = TranslateKey(e.key.keysym.sym);
        if (key == Key::None)
          break;
        InputEvent k;
        k.type = InputEvent::Type::KeyDown;
        k.key = key;
        events.push_back(k);
        break;
      }
      default:
        break;
    }
  }
}

void SdlWindow::SetTextInput(bool active) {
  if (active == textInput)
    return;
  textInput = active;
  if (active) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

bool SdlWindow::PresentIfChanged(const DrawList& list) {
  if (!repaint && SameDrawing(list, shown))
    return false;
  Present(list);
  // Kept as a copy for the next comparison, since the caller may change its list afterwards.
  shown = list;
  repaint = false;
  return true;
}

void SdlWindow::Present(const DrawList& list) {
  Draw(list);
  SDL_RenderPresent(renderer);
}

// The whole output gets the bar colour, then the viewport is filled black, then the list is drawn
// over it. Nothing is presented here, which lets PresentAndSavePng read the pixels first.
SDL_Rect SdlWindow::Draw(const DrawList& list) {
  SDL_SetRenderDrawColor(renderer, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
  SDL_RenderClear(renderer);
  const SDL_Rect v = Viewport();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderFillRect(renderer, &v);
  drawer->Draw(list, v);
  return v;
}

bool SdlWindow::PresentAndSavePng(const DrawList& list, const std::string& path,
                                  std::string& error) {
  const SDL_Rect v = Draw(list);
  // Read before presenting: what a back buffer holds after a present is undefined.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, v.w, v.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    error = SDL_GetError();
    return false;
  }
  bool ok = SDL_RenderReadPixels(renderer, &v, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                                 surface->pitch) == 0;
  if (!ok)
    error = SDL_GetError();
  // The frame is shown even when reading the pixels failed; only the saving is skipped then.
  SDL_RenderPresent(renderer);
  shown = list;
  if (ok) {
    ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok)
      error = IMG_GetError();
  }
  SDL_FreeSurface(surface);
  return ok;
}

bool SaveDrawListPng(const DrawList& list, const std::string& path, const std::string& regularFont,
                     const std::string& boldFont, std::string& error, int width) {
  const int w = std::max(1, width);
  // The height follows the canvas's shape: 720 gives 1280, and 500 gives 888.9, rounded to 889. A
  // width below 1 counts as 1.
  const int h = static_cast<int>(
      std::lround(static_cast<float>(w) * Canvas::kReferenceHeight / Canvas::kReferenceWidth));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    error = SDL_GetError();
    return false;
  }
  bool ok = false;
  if (SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface)) {
    SDL_SetRenderDrawColor(software, 0, 0, 0, 255);
    SDL_RenderClear(software);
    {
      // The inner scope destroys the drawer before the renderer it was built on.
      DrawListRenderer drawer(software, regularFont, boldFont);
      drawer.Draw(list, SDL_Rect{0, 0, w, h});
    }
    // Makes SDL carry out any drawing commands still queued, so the surface is complete before it
    // is saved.
    SDL_RenderPresent(software);
    ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok)
      error = IMG_GetError();
    SDL_DestroyRenderer(software);
  } else {
    error = SDL_GetError();
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace quarzel
