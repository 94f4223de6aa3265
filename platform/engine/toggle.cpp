/*
 * Flips an on/off state and, through its group, switches the others off when one goes on; SetIsOn
 * is the path for clicks, callers and the group alike.
 */
#include "platform/engine/toggle.h"

#include "platform/engine/game_object.h"

namespace quarzel {

void Toggle::Start() {
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (auto g = graphic.lock())
    g->SetActive(isOn);
}

void Toggle::SetIsOn(bool value, bool notify) {
  if (value == isOn)
    return;
  if (!value && group != nullptr && !group->allowSwitchOff && group->ActiveToggle() == this)
    return;
  isOn = value;
  ShowGraphic();
  // isOn is already set here, and the others go off first, so their onValueChanged(false) comes
  // before this toggle's true.
  if (isOn && group != nullptr)
    group->NotifyOn(*this);
  if (notify)
    onValueChanged.Raise(isOn);
}

void Toggle::OnClick() {
  if (group != nullptr && isOn && !group->allowSwitchOff)
    return;
  SetIsOn(!isOn);
}

void ToggleGroup::Register(Toggle& toggle) {
  toggle.group = this;
  toggles.push_back(toggle.weak_from_this());
}

void ToggleGroup::NotifyOn(Toggle& toggle) {
  for (auto& weak : toggles) {
    auto other = std::dynamic_pointer_cast<Toggle>(weak.lock());
    if (other && other.get() != &toggle && other->IsOn()) {
      ToggleGroup* saved = other->group;
      // With its group still set, SetIsOn(false) would return early if the other toggle is the
      // first one on in the list and allowSwitchOff is false.
      other->group = nullptr;  // lets the group switch it off
      other->SetIsOn(false);
      other->group = saved;
    }
  }
}

Toggle* ToggleGroup::ActiveToggle() const {
  for (const auto& weak : toggles) {
    auto t = std::dynamic_pointer_cast<Toggle>(weak.lock());
    if (t && t->IsOn())
      return t.get();
  }
  return nullptr;
}

}  // namespace quarzel
