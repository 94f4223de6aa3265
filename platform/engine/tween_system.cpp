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
  if (auto* t = system->FindTween(id))
    t->delay = std::max(0.0, seconds);
  return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
  if (auto* t = system->FindTween(id)) {
    if (t->unscaled != unscaled) {
      t->unscaled = unscaled;
      t->created = system->clock(unscaled);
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
  t.to = to;
  t.duration = std::max(0.0, duration);
  t.created = clock(false);
  tweens.push_back(std::move(t));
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
  for (auto& t : tweens) {
    if (t.id == id)
      return &t;
  }
  return nullptr;
}

void TweenSystem::Cancel(TweenId id) {
  std::erase_if(tweens, [id](const Tween& t) { return t.id == id; });
}

void TweenSystem::Cancel(const GameObject& target) {
  std::erase_if(tweens, [&target](const Tween& t) {
    const auto locked = t.target.lock();
    return !locked || locked.get() == &target;
  });
}

bool TweenSystem::IsTweening(const GameObject& target) const {
  return std::any_of(tweens.begin(), tweens.end(), [&target](const Tween& t) {
    const auto locked = t.target.lock();
    return locked && locked.get() == &target;
  });
}

bool TweenSystem::IsRunning(TweenId id) const {
  return std::any_of(tweens.begin(), tweens.end(), [id](const Tween& t) { return t.id == id; });
}

void TweenSystem::Apply(Tween& t, float eased) {
  auto target = t.target.lock();
  if (!target)
    return;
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
  std::vector<TweenId> ids;
  ids.reserve(tweens.size());
  for (const auto& t : tweens)
    ids.push_back(t.id);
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
    Apply(*t, finished ? 1.0F : Evaluate(t->ease, progress));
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
}

std::optional<double> TweenSystem::NextEnd(bool unscaled) const {
  std::optional<double> best;
  for (const auto& t : tweens) {
    if (t.unscaled != unscaled)
      continue;
    const double end = t.created + t.delay + t.duration;
    if (!best || end < *best)
      best = end;
  }
  return best;
}

}  // namespace quarzel
