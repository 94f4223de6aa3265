#include "platform/engine/tween_system.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace quarzel {

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* t = system->FindTween(id))
    t->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetDelay(double seconds) {
  if (auto* t = system->FindTween(id)) {
    system->Ends(*t).erase({TweenSystem::End(*t), id});
    t->delay = std::max(0.0, seconds);
    system->Ends(*t).emplace(TweenSystem::End(*t), id);
  }
  return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
  if (auto* t = system->FindTween(id)) {
    if (t->unscaled != unscaled) {
      system->Ends(*t).erase({TweenSystem::End(*t), id});
      t->unscaled = unscaled;
      t->created = system->clock(unscaled);
      system->Ends(*t).emplace(TweenSystem::End(*t), id);
    }
  }
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (auto* t = system->FindTween(id))
    t->onComplete = std::move(callback);
  return *this;
}

bool TweenHandle::Running() const {
  return system->IsRunning(id);
}

void TweenHandle::Cancel() {
  system->Cancel(id);
}

TweenHandle TweenSystem::Add(Kind kind, GameObject& target, Vec3 to, double duration) {
  Tween t;
  t.id = ++nextId;
  t.kind = kind;
  t.target = target.Handle();
  t.targetAddress = &target;
  t.to = to;
  t.duration = std::max(0.0, duration);
  t.created = clock(false);
  ends[0].emplace(End(t), t.id);
  tweens.emplace(t.id, std::move(t));
  byTarget[&target].push_back(nextId);
  return TweenHandle(this, nextId);
}

TweenHandle TweenSystem::Move(GameObject& target, Vec3 worldPosition, double duration) {
  return Add(Kind::Move, target, worldPosition, duration);
}

TweenHandle TweenSystem::MoveLocal(GameObject& target, Vec3 localPosition, double duration) {
  return Add(Kind::MoveLocal, target, localPosition, duration);
}

TweenHandle TweenSystem::RotateZ(GameObject& target, float localDegrees, double duration) {
  return Add(Kind::Rotate, target, Vec3{localDegrees, 0, 0}, duration);
}

TweenHandle TweenSystem::Scale(GameObject& target, Vec3 localScale, double duration) {
  return Add(Kind::Scale, target, localScale, duration);
}

TweenHandle TweenSystem::Value(GameObject& owner, float from, float to, double duration,
                               std::function<void(float)> onUpdate) {
  TweenHandle handle = Add(Kind::Value, owner, Vec3{to, 0, 0}, duration);
  Tween* t = FindTween(handle.Id());
  t->from = Vec3{from, 0, 0};
  t->captured = true;
  t->onUpdate = std::move(onUpdate);
  return handle;
}

TweenSystem::Tween* TweenSystem::FindTween(TweenId id) {
  auto it = tweens.find(id);
  return it == tweens.end() ? nullptr : &it->second;
}

void TweenSystem::Erase(TweenMap::iterator it) {
  auto owned = byTarget.find(it->second.targetAddress);
  if (owned != byTarget.end()) {
    std::erase(owned->second, it->first);
    if (owned->second.empty())
      byTarget.erase(owned);
  }
  Ends(it->second).erase({End(it->second), it->first});
  tweens.erase(it);
}

void TweenSystem::Cancel(TweenId id) {
  auto it = tweens.find(id);
  if (it != tweens.end())
    Erase(it);
}

void TweenSystem::Cancel(const GameObject& target) {
  auto owned = byTarget.find(&target);
  if (owned == byTarget.end())
    return;
  for (TweenId id : owned->second) {
    auto it = tweens.find(id);
    if (it == tweens.end())
      continue;
    Ends(it->second).erase({End(it->second), id});
    tweens.erase(it);
  }
  byTarget.erase(owned);
}

bool TweenSystem::IsTweening(const GameObject& target) const {
  auto owned = byTarget.find(&target);
  if (owned == byTarget.end())
    return false;
  // An object freed without being destroyed may have left its address to another.
  return std::any_of(owned->second.begin(), owned->second.end(), [this, &target](TweenId id) {
    auto it = tweens.find(id);
    if (it == tweens.end())
      return false;
    const auto locked = it->second.target.lock();
    return locked && locked.get() == &target;
  });
}

std::optional<Vec3> TweenSystem::LocalMoveEnd(const GameObject& target, bool& moving) const {
  moving = false;
  auto owned = byTarget.find(&target);
  if (owned == byTarget.end())
    return std::nullopt;
  // Ids are kept in start order; the newest position animation is the one that shows.
  for (auto id = owned->second.rbegin(); id != owned->second.rend(); ++id) {
    auto it = tweens.find(*id);
    if (it == tweens.end())
      continue;
    const Tween& t = it->second;
    if (t.kind != Kind::Move && t.kind != Kind::MoveLocal)
      continue;
    const auto locked = t.target.lock();
    if (!locked || locked.get() != &target)
      continue;  // an address left by an object freed without being destroyed
    moving = true;
    return t.kind == Kind::MoveLocal ? std::optional<Vec3>(t.to) : std::nullopt;
  }
  return std::nullopt;
}

bool TweenSystem::IsRunning(TweenId id) const {
  return tweens.find(id) != tweens.end();
}

void TweenSystem::Apply(Tween& t, GameObject* target, float eased, bool finished) {
  if (finished && t.kind != Kind::Value) {
    // The end is the target itself, not a sum that may round a hair away from it.
    t.from = t.to;
    eased = 1.0F;
  }
  switch (t.kind) {
    case Kind::Move:
      target->SetPosition(Vec3::Lerp(t.from, t.to, eased));
      break;
    case Kind::MoveLocal:
      target->transform.localPosition = Vec3::Lerp(t.from, t.to, eased);
      break;
    case Kind::Rotate:
      target->transform.localRotation = Lerp(t.from.x, t.to.x, eased);
      break;
    case Kind::Scale:
      target->transform.localScale = Vec3::Lerp(t.from, t.to, eased);
      break;
    case Kind::Value:
      if (t.onUpdate)
        t.onUpdate(Lerp(t.from.x, t.to.x, eased));
      break;
  }
}

void TweenSystem::Step() {
  // Ids snapshot: callbacks may start or cancel animations.
  if (tweens.empty())
    return;
  // The snapshot's storage is kept between frames (a step within a step gets its own).
  std::vector<TweenId> ids = std::move(stepIds);
  ids.clear();
  ids.reserve(tweens.size());
  for (const auto& [id, t] : tweens)
    ids.push_back(id);
  for (TweenId id : ids) {
    Tween* t = FindTween(id);
    if (t == nullptr)
      continue;
    auto target = t->target.lock();
    if (!target || target->IsDestroyPending()) {
      Cancel(id);
      continue;
    }
    const double now = clock(t->unscaled);
    const double start = t->created + t->delay;
    if (now < start)
      continue;
    if (!t->captured) {
      switch (t->kind) {
        case Kind::Move:
          t->from = target->Position();
          break;
        case Kind::MoveLocal:
          t->from = target->transform.localPosition;
          break;
        case Kind::Rotate:
          t->from = Vec3{target->transform.localRotation, 0, 0};
          break;
        case Kind::Scale:
          t->from = target->transform.localScale;
          break;
        case Kind::Value:
          break;
      }
      t->captured = true;
    }
    const bool finished = now >= start + t->duration;
    const float progress = finished ? 1.0F : static_cast<float>((now - start) / t->duration);
    Apply(*t, target.get(), finished ? 1.0F : Evaluate(t->ease, progress), finished);
    if (t->kind == Kind::Value)
      t = FindTween(id);  // an update callback may have started or cancelled animations
    if (t == nullptr)
      continue;
    if (finished) {
      auto callback = std::move(t->onComplete);
      Cancel(id);
      if (callback)
        callback();
    }
  }
  stepIds = std::move(ids);
}

std::optional<double> TweenSystem::NextEnd(bool unscaled) const {
  const auto& list = ends[unscaled ? 1 : 0];
  if (list.empty())
    return std::nullopt;
  return list.begin()->first;
}

}  // namespace quarzel
