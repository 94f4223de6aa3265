#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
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
  std::size_t Count() const { return tweens.size(); }

  void Step();
  // Earliest end (start + delay + duration) on the given clock.
  std::optional<double> NextEnd(bool unscaled) const;

 private:
  friend class TweenHandle;
  enum class Kind { Move, MoveLocal, Rotate, Scale, Value };
  struct Tween {
    TweenId id = 0;
    Kind kind = Kind::Move;
    std::weak_ptr<GameObject> target;
    const GameObject* targetAddress = nullptr;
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
  void Apply(Tween& tween, GameObject* target, float eased, bool finished);
  using TweenMap = std::pmr::map<TweenId, Tween>;
  using EndSet = std::pmr::set<std::pair<double, TweenId>>;
  void Erase(TweenMap::iterator it);
  static double End(const Tween& t) { return t.created + t.delay + t.duration; }
  // Every tween's end, per clock (index 1: real time), for the next-end query.
  EndSet& Ends(const Tween& t) { return ends[t.unscaled ? 1 : 0]; }

  Clock clock;
  // The nodes below come from one pool: a table restarts dozens of tweens per move, and
  // reusing their nodes spares an allocation and a free for each.
  std::pmr::unsynchronized_pool_resource pool;
  TweenMap tweens{&pool};  // by id: the order they were started in
  std::pmr::unordered_map<const GameObject*, std::pmr::vector<TweenId>> byTarget{&pool};
  std::array<EndSet, 2> ends{EndSet(&pool), EndSet(&pool)};
  TweenId nextId = 0;
  std::vector<TweenId> stepIds;  // Step's snapshot, kept for its storage
};

}  // namespace quarzel
