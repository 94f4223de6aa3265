#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/routine.h"

namespace quarzel {

class Engine;
class GameObject;
struct Transform;

// Base of every component. The engine calls, on the main thread:
//   Awake      once, when the object is first active in the hierarchy;
//   OnEnable   whenever the component becomes active and enabled;
//   Start      once, before the first Update after it became active and enabled;
//   Update / LateUpdate   every frame while active and enabled;
//   OnDisable  whenever it stops being active and enabled (also before destruction);
//   OnDestroy  once, at the end of the frame it was destroyed in (only if it had awoken).
class Behaviour : public std::enable_shared_from_this<Behaviour> {
 public:
  Behaviour() = default;
  virtual ~Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  // The object this component is on. A component can outlive it only when something
  // else holds the component; then the handle is empty and Object() must not be used.
  GameObject& Object() const;
  std::weak_ptr<GameObject> ObjectHandle() const { return gameObject; }
  bool HasObject() const { return !gameObject.expired(); }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  bool Enabled() const { return enabled; }
  void SetEnabled(bool value);
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed; }

  // Timed calls by name on game time.
  void Invoke(const std::string& name, double delaySeconds, std::function<void()> call);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  // Routines run while the object is active; they stop when it is deactivated or destroyed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Subscribes `handler` for as long as this behaviour lives, so it may use `this`:
  // it is not called once the behaviour is destroyed, and is unsubscribed when the
  // behaviour is freed (or by the event, if that goes first).
  template <typename... Args, typename F>
  void Listen(Event<Args...>& event, F&& handler) {
    subscriptions.push_back(event.Subscribe([this, call = std::forward<F>(handler)](Args... args) {
      if (!destroyed)
        call(args...);
    }));
  }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions note that nothing overrides them, so the engine stops calling them.
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Whether the Update or LateUpdate needs frames to keep coming while nothing else asks
  // for one (input, a due timed call, routine or animation, posted work). A behaviour that
  // only follows those, or works on elapsed time alone, says false: it is still called on
  // every frame that runs, with all the time since the last one, but lets the game sleep.
  virtual bool NeedsFrames() const { return true; }
  // Game seconds until the Update has something due by itself: a countdown it steps with
  // each frame's time running out. Frames are otherwise paced by timed calls, routines and
  // animations, which know nothing of such a countdown, so a fast-forwarded clock would step
  // past its end; told of it, the clock lands a frame there. The base version notes that
  // nothing overrides it, so the engine stops asking.
  virtual std::optional<double> SecondsToUpdateDue() const;

 private:
  friend class GameObject;
  friend class Engine;

  void RefreshLifecycle();
  // Sets `live` and joins or leaves the engine's per-frame lists with it.
  void SetLive(bool value);

  std::weak_ptr<GameObject> gameObject;
  // The same object, for use while `gameObject` has not expired: checking that is a
  // plain read, where locking the handle is two atomic updates on every call.
  GameObject* objectPointer = nullptr;
  std::vector<Subscription> subscriptions;
  std::uint64_t attachOrder = 0;  // components of one object run in attach order
  bool hasUpdate = true;
  bool hasLateUpdate = true;
  // Asked from the engine's const look-ahead, and cleared there by the base version.
  mutable bool reportsUpdateDue = true;
  bool enabled = true;
  bool awoken = false;
  bool live = false;  // OnEnable called and OnDisable not yet
  bool started = false;
  bool destroyed = false;
};

}  // namespace quarzel
