/*
 * Turns changes of a component's state into its lifecycle callbacks, and forwards timed calls and
 * routines to the engine with the component as their owner. SetEnabled stores the flag, then
 * RefreshLifecycle compares what the component should be with what it is and runs the callbacks
 * that are due. Forwarded calls reach the engine through the object, so they abort once it is
 * gone.
 */
#include "platform/engine/behaviour.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel {

GameObject& Behaviour::Object() const {
  if (objectPointer == nullptr || gameObject.expired()) {
    // A use after the object is gone would read freed memory: stop here instead.
    std::fputs("Behaviour::Object: the component's object no longer exists\n", stderr);
    std::abort();
  }
  return *objectPointer;  // owned by its parent or the engine beyond this call
}

Transform& Behaviour::GetTransform() const {
  return Object().transform;
}

Engine& Behaviour::GetEngine() const {
  return Object().GetEngine();
}

void Behaviour::SetEnabled(bool value) {
  if (enabled == value)
    return;
  enabled = value;
  RefreshLifecycle();
}

bool Behaviour::IsActiveAndEnabled() const {
  if (destroyed || !enabled || objectPointer == nullptr || gameObject.expired())
    return false;
  return objectPointer->ActiveInHierarchy();
}

void Behaviour::RefreshLifecycle() {
  // Objects are freed only once destroyed, after the frame: a live handle keeps the address
  // good through the callbacks below.
  if (destroyed || objectPointer == nullptr || gameObject.expired())
    return;
  GameObject* object = objectPointer;
  if (object->ActiveInHierarchy() && !awoken) {
    // Set before the call, so a SetEnabled inside Awake that re-enters here cannot run Awake
    // twice.
    awoken = true;
    Awake();
    if (destroyed)
      return;
  }
  // Computed after Awake, which may have disabled the component; OnEnable is then skipped.
  const bool shouldBeLive = IsActiveAndEnabled();
  if (shouldBeLive && !live) {
    // Goes live before OnEnable: if OnEnable disables the component, the nested refresh sees it
    // live and runs OnDisable.
    SetLive(true);
    OnEnable();
  } else if (!shouldBeLive && live) {
    SetLive(false);
    OnDisable();
  }
  // Tests the object, not the component: disabling a component on an active object leaves its
  // routines running.
  if (!object->ActiveInHierarchy())
    object->GetEngine().StopAllRoutines(*this);
}

void Behaviour::SetLive(bool value) {
  if (live == value)
    return;
  live = value;
  if (value) {
    GetEngine().JoinLists(*this);
  } else {
    GetEngine().LeaveLists(*this);
  }
}

void Behaviour::Update() {
  // An override that calls this base version clears the flag too.
  hasUpdate = false;
}

void Behaviour::LateUpdate() {
  hasLateUpdate = false;
}

std::optional<double> Behaviour::SecondsToUpdateDue() const {
  reportsUpdateDue = false;
  return std::nullopt;
}

void Behaviour::Invoke(const std::string& name, double delaySeconds, std::function<void()> call) {
  GetEngine().Invoke(*this, name, delaySeconds, std::move(call));
}

void Behaviour::CancelInvoke(const std::string& name) {
  GetEngine().CancelInvoke(*this, name);
}

void Behaviour::CancelInvoke() {
  GetEngine().CancelInvoke(*this);
}

bool Behaviour::IsInvoking(const std::string& name) const {
  return GetEngine().IsInvoking(*this, name);
}

RoutineId Behaviour::StartRoutine(Routine routine) {
  return GetEngine().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineId id) {
  GetEngine().StopRoutine(id);
}

void Behaviour::StopAllRoutines() {
  GetEngine().StopAllRoutines(*this);
}

}  // namespace quarzel
