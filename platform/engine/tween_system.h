#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/easing.h"
#include "platform/engine/vector.h"

namespace quarzel {

class GameObject;
class TweenSystem;
using TweenId = std::uint64_t;

// Returned by the animation starters for chained settings:
//   engine.Tweens().MoveLocal(tile, target, 0.3).SetEase(Ease::easeOutQuad).OnComplete(...);
class TweenHandle {
 public:
  TweenHandle(TweenSystem* system, TweenId id) : system(system), id(id) {}
  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(double seconds);
  // Runs on real time, unaffected by the time scale.
  TweenHandle& SetUnscaled(bool unscaled = true);
  // Called once, after the final value has been applied.
  TweenHandle& OnComplete(std::function<void()> callback);
  TweenId Id() const { return id; }
  bool Running() const;
  void Cancel();

 private:
  TweenSystem* system;
  TweenId id;
};

class TweenSystem {
 public:
  using Clock = std::function<double(bool unscaled)>;
  explicit TweenSystem(Clock clock) : clock(std::move(clock)) {}

  TweenHandle Move(GameObject& target, Vec3 worldPosition, double duration);
  TweenHandle MoveLocal(GameObject& target, Vec3 localPosition, double duration);
  TweenHandle RotateZ(GameObject& target, float localDegrees, double duration);
  TweenHandle Scale(GameObject& target, Vec3 localScale, double duration);
  // Animates a number; `onUpdate` receives each eased value. Stops when `owner` is destroyed.
  TweenHandle Value(GameObject& owner, float from, float to, double duration,
                    std::function<void(float)> onUpdate);

  void Cancel(TweenId id);
  // Stops every animation of an object without calling their completions.
  void Cancel(const GameObject& target);
  bool IsTweening(const GameObject& target) const;
  bool IsRunning(TweenId id) const;
  // Where the newest running animation of `target`'s position ends in its parent, if that
  // animation is a local move; `moving` tells whether any animation moves it at all.
  std::optional<Vec3> LocalMoveEnd(const GameObject& target, bool& moving) const;
  std::size_t Count() const { return live; }

  void Step();
  // Earliest end (start + delay + duration) on the given clock.
  std::optional<double> NextEnd(bool unscaled) const;

 private:
  friend class TweenHandle;
  enum class Kind { Move, MoveLocal, Rotate, Scale, Value };
  struct Tween {
    // Every member has its own initializer; a constructor of our own keeps emplace_back()
    // from zero-filling the whole record first (a start is one of the commonest calls).
    Tween() {}  // not `= default`, which would zero-fill
    TweenId id = 0;
    Kind kind = Kind::Move;
    std::weak_ptr<GameObject> target;
    Vec3 from;
    Vec3 to;
    bool captured = false;
    double created = 0;
    double delay = 0;
    double duration = 0;
    bool unscaled = false;
    Ease ease = Ease::linear;
    std::function<void(float)> onUpdate;
    std::function<void()> onComplete;
  };

  TweenHandle Add(Kind kind, GameObject& target, Vec3 to, double duration);
  Tween* FindTween(TweenId id);
  std::size_t IndexOf(TweenId id) const;
  bool Alive(std::size_t index) const { return slots[index].target != nullptr; }
  void Apply(std::size_t index, GameObject* target, float eased, bool finished);
  // Marks a tween stopped; its storage goes at the next step's start.
  void Kill(std::size_t index);
  void Compact();
  static double End(const Tween& t) { return t.created + t.delay + t.duration; }

  Clock clock;
  // Flat, in start order (ids ascending), so a step walks them in order and a lookup by id
  // is a binary search; a table starts and stops dozens per move, and nodes of a map or a
  // set cost an allocation and a free for each. Stopped ones keep their place (their
  // target null) until the next step begins, so a step's walk by index stays valid.
  std::vector<Tween> tweens;
  // Per tween, what the walks that look at every tween need, packed apart from the rest:
  // its object (null once stopped), its end and its clock.
  struct Slot {
    const GameObject* target;
    double end;
    bool unscaled;
  };
  std::vector<Slot> slots;
  std::size_t live = 0;
  static constexpr std::size_t kCompactAt = 64;
  TweenId nextId = 0;
  int stepDepth = 0;
  // Earliest end per clock (index 1: real time), worked out again only after a change
  // that may have moved it.
  mutable std::array<std::optional<double>, 2> nextEnd{};
  mutable std::array<bool, 2> nextEndStale{false, false};
};

}  // namespace quarzel
