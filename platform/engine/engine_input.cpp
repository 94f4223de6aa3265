/*
 * Turns a batch of input events into the state kept in `input` and into calls on controls, lists
 * and the focused field. PointerDown records a press under its pointer id, PointerMove feeds that
 * press to its control or its scroll list, and PointerUp removes it and may click. Once a list has
 * taken a press over, the control gets no further calls from it.
 */
#include <algorithm>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/selectable.h"
#include "platform/engine/slider.h"
#include "platform/engine/text_input.h"

namespace quarzel {
namespace {

// A press that moves farther than this becomes a drag of the list under it.
constexpr float kDragThreshold = 12;

// Starts at the object itself and climbs. A list that is not interactable is passed over, so an
// outer list can scroll instead.
ScrollList* ScrollListAbove(const GameObject* o) {
  for (; o != nullptr; o = o->Parent()) {
    if (auto* list = o->GetComponent<ScrollList>(); list != nullptr && list->IsInteractable())
      return list;
  }
  return nullptr;
}

}  // namespace

void Engine::HandleInput(const std::vector<InputEvent>& events) {
  // These hold for one batch, so an empty batch must still be passed in to clear them. Held
  // buttons, touches and the pointer position carry over.
  input.mousePressedThisFrame = false;
  input.wheelDelta = 0;
  input.keysDown.clear();
  for (const InputEvent& e : events) {
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        PointerDown(e);
        break;
      case InputEvent::Type::PointerMove:
        PointerMove(e);
        break;
      case InputEvent::Type::PointerUp:
        PointerUp(e);
        break;
      case InputEvent::Type::Wheel: {
        input.wheelDelta += e.wheelY;
        input.ctrlHeld = e.ctrl;
        // With ctrl held the wheel moves no list and is left to readers of `wheelDelta`.
        if (!e.ctrl) {
          bool onScreen = false;
          if (auto* list = ScrollListAbove(HitAt(input.mousePosition, &onScreen)))
            list->Scroll(e.wheelY);
        }
        break;
      }
      case InputEvent::Type::Text:
        if (auto* field = FocusedInput())
          field->TypeText(e.text);
        break;
      case InputEvent::Type::KeyDown:
        input.keysDown.push_back(e.key);
        if (auto* field = FocusedInput()) {
          field->EditKey(e.key);
          if (e.key == Key::Enter || e.key == Key::Escape)
            field->EndEdit();
        }
        break;
      case InputEvent::Type::FocusGained:
      case InputEvent::Type::FocusLost:
        applicationFocus.Raise(e.type == InputEvent::Type::FocusGained);
        break;
    }
  }
}

void Engine::PointerDown(const InputEvent& e) {
  if (e.pointerId == 0) {
    input.mouseHeld = true;
    input.mousePressedThisFrame = true;
    input.mousePosition = e.position;
  } else {
    // Drops a leftover touch with the same id, which keeps one entry per finger.
    std::erase_if(input.touches, [&e](const Touch& t) { return t.id == e.pointerId; });
    input.touches.push_back(Touch{e.pointerId, e.position, e.position});
  }
  bool onScreen = false;
  const GameObject* hit = HitAt(e.position, &onScreen);
  input.pressStartedOnControl = hit != nullptr && onScreen;
  Selectable* control = ControlAt(e.position);
  // Focus is taken from the old field before the new control hears of the press.
  if (auto* field = FocusedInput(); field != nullptr && field != control)
    Focus(nullptr);
  Press press;
  press.start = e.position;
  press.last = e.position;
  if (ScrollList* list = ScrollListAbove(hit))
    press.scroll = list->weak_from_this();
  if (control != nullptr) {
    // Weak handles let a control or list be destroyed mid-press; later events then find null and
    // skip it.
    press.control = control->weak_from_this();
    control->pressed = true;
    control->OnPointerDown(e.position);
  }
  presses[e.pointerId] = press;
}

void Engine::PointerMove(const InputEvent& e) {
  if (e.pointerId == 0)
    input.mousePosition = e.position;
  for (Touch& t : input.touches) {
    if (t.id == e.pointerId)
      t.position = e.position;
  }
  auto it = presses.find(e.pointerId);
  if (it == presses.end())
    return;
  Press& press = it->second;
  // The delta is measured from the previous event, but the drag threshold from the start: a move
  // from (0, 0) to (12, 0) is still a press, while (9, 9), about 12.7 away, is a drag.
  const Vec2 delta = e.position - press.last;
  press.last = e.position;
  auto control = std::dynamic_pointer_cast<Selectable>(press.control.lock());
  auto scroll = std::dynamic_pointer_cast<ScrollList>(press.scroll.lock());
  if (!press.scrolling && scroll && (e.position - press.start).Length() > kDragThreshold) {
    // Sliders keep their drag; anything else inside a list hands the press to the list.
    const bool keepsDrag = control && dynamic_cast<Slider*>(control.get()) != nullptr;
    if (!keepsDrag) {
      // Stays set until release. Dropping the control here means PointerUp finds none and sends no
      // click, and the move that crossed the threshold already goes to the list.
      press.scrolling = true;
      if (control)
        control->pressed = false;
      press.control.reset();
      control.reset();
    }
  }
  if (press.scrolling && scroll) {
    scroll->OnDrag(e.position, delta);
  } else if (control && control->IsInteractable()) {
    control->OnDrag(e.position, delta);
  }
}

void Engine::PointerUp(const InputEvent& e) {
  if (e.pointerId == 0) {
    input.mouseHeld = false;
    input.mousePosition = e.position;
  } else {
    std::erase_if(input.touches, [&e](const Touch& t) { return t.id == e.pointerId; });
  }
  auto it = presses.find(e.pointerId);
  if (it == presses.end())
    return;
  // Copied and erased before the callbacks run, so they never see a finished press in the map.
  Press press = it->second;
  presses.erase(it);
  auto control = std::dynamic_pointer_cast<Selectable>(press.control.lock());
  if (!control || press.scrolling)
    return;
  control->pressed = false;
  // Runs before the click test, so a handler that disables the control here also prevents the
  // click.
  control->OnPointerUp(e.position);
  // A click needs the release over the same, still interactable, uncovered control.
  if (control->IsInteractable() && ControlAt(e.position) == control.get())
    control->OnClick();
}

}  // namespace quarzel
