#pragma once

#include <memory>

#include "platform/engine/event.h"
#include "platform/engine/selectable.h"

namespace quarzel {

class GameObject;
class ToggleGroup;

// An on/off control. `graphic` (the check mark) is shown while on. Toggles of one
// group are mutually exclusive.
class Toggle : public Selectable {
 public:
  Event<bool> onValueChanged;
  std::weak_ptr<GameObject> graphic;
  ToggleGroup* group = nullptr;

  bool IsOn() const { return isOn; }
  void SetIsOn(bool value, bool notify = true);
  void OnClick() override;

 protected:
  void Start() override;

 private:
  void ShowGraphic();
  bool isOn = false;
};

class ToggleGroup : public Behaviour {
 public:
  bool allowSwitchOff = false;
  void Register(Toggle& toggle);
  void NotifyOn(Toggle& toggle);
  Toggle* ActiveToggle() const;

 private:
  std::vector<std::weak_ptr<Behaviour>> toggles;
};

}  // namespace quarzel
