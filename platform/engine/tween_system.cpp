#include "platform/engine/tween_system.h"

#include <algorithm>
#include <array>

#include "platform/engine/game_object.h"

namespace quarzel {

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* t = system->FindTween(id))
    t->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetDelay(double seconds) {
  if (auto* t = system->FindTween(id)) {
    t->delay = std::max(0.0, seconds);
    system->slots[system->IndexOf(id)].end = TweenSystem::End(*t);
    system->nextEndStale[t->unscaled ? 1 : 0] = true;
  }
  return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
  if (auto* t = system->FindTween(id)) {
    if (t->unscaled != unscaled) {
      t->unscaled = unscaled;
      t->created = system->clock(unscaled);
      TweenSystem::Slot& slot = system->slots[system->IndexOf(id)];
      slot.end = TweenSystem::End(*t);
      slot.unscaled = unscaled;
      system->nextEndStale = {true, true};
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
  Tween& t = tweens.emplace_back();
  t.id = ++nextId;
  t.kind = kind;
  t.target = target.Handle();
  t.to = to;
  t.duration = std::max(0.0, duration);
  t.created = clock(false);
  slots.push_back(Slot{&target, End(t), false});
  ++target.tweening;
  ++live;
  if (!nextEndStale[0] && (!nextEnd[0] || End(t) < *nextEnd[0]))
    nextEnd[0] = End(t);
  return TweenHandle(this, t.id);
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
  Tween& t = tweens.back();
  t.from = Vec3{from, 0, 0};
  t.captured = true;
  t.onUpdate = std::move(onUpdate);
  return handle;
}

std::size_t TweenSystem::IndexOf(TweenId id) const {
  // The newest is the one most often asked for (a starter's chained settings).
  if (!tweens.empty() && tweens.back().id == id)
    return tweens.size() - 1;
  auto it = std::lower_bound(tweens.begin(), tweens.end(), id,
                             [](const Tween& t, TweenId wanted) { return t.id < wanted; });
  if (it == tweens.end() || it->id != id)
    return tweens.size();
  return static_cast<std::size_t>(it - tweens.begin());
}

TweenSystem::Tween* TweenSystem::FindTween(TweenId id) {
  const std::size_t i = IndexOf(id);
  return i < tweens.size() && Alive(i) ? &tweens[i] : nullptr;
}

void TweenSystem::Kill(std::size_t i) {
  if (!Alive(i))
    return;
  Tween& t = tweens[i];
  // An expired handle means the object is gone (its address may be another's now).
  if (!t.target.expired())
    --const_cast<GameObject*>(slots[i].target)->tweening;
  slots[i].target = nullptr;
  --live;
  const auto c = static_cast<std::size_t>(t.unscaled ? 1 : 0);
  if (nextEnd[c] && End(t) <= *nextEnd[c])
    nextEndStale[c] = true;
  // What the callbacks hold goes now, as it did when a stopped tween was erased; an update
  // callback that stops its own tween is running from a moved-out copy (see Apply).
  t.onComplete = nullptr;
  t.onUpdate = nullptr;
  t.target.reset();
}

void TweenSystem::Compact() {
  // A few stopped ones cost a skip per step; moving the rest down costs more.
  const std::size_t stopped = tweens.size() - live;
  if (stopped == 0 || (stopped < kCompactAt && live > 0))
    return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < tweens.size(); ++i) {
    if (!Alive(i))
      continue;
    if (kept != i) {
      tweens[kept] = std::move(tweens[i]);
      slots[kept] = slots[i];
    }
    ++kept;
  }
  tweens.resize(kept);
  slots.resize(kept);
}

void TweenSystem::Cancel(TweenId id) {
  const std::size_t i = IndexOf(id);
  if (i < tweens.size())
    Kill(i);
}

void TweenSystem::Cancel(const GameObject& target) {
  if (target.tweening == 0)
    return;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].target == &target)
      Kill(i);
  }
}

bool TweenSystem::IsTweening(const GameObject& target) const {
  // Counted on the object itself: an object freed without being destroyed may have left
  // its address to another, whose count starts afresh.
  return target.tweening > 0;
}

std::optional<Vec3> TweenSystem::LocalMoveEnd(const GameObject& target, bool& moving) const {
  moving = false;
  if (target.tweening == 0)
    return std::nullopt;
  // Start order: the newest position animation is the one that shows.
  for (std::size_t i = slots.size(); i-- > 0;) {
    if (slots[i].target != &target)
      continue;
    const Tween& t = tweens[i];
    if (t.kind != Kind::Move && t.kind != Kind::MoveLocal)
      continue;
    if (t.target.expired())
      continue;  // an address left by an object freed without being destroyed
    moving = true;
    return t.kind == Kind::MoveLocal ? std::optional<Vec3>(t.to) : std::nullopt;
  }
  return std::nullopt;
}

bool TweenSystem::IsRunning(TweenId id) const {
  const std::size_t i = IndexOf(id);
  return i < tweens.size() && Alive(i);
}

void TweenSystem::Apply(std::size_t i, GameObject* target, float eased, bool finished) {
  Tween& t = tweens[i];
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
      if (t.onUpdate) {
        // Called from a copy of its own: it may start tweens (moving this one in storage)
        // or stop this one.
        auto update = std::move(t.onUpdate);
        update(Lerp(t.from.x, t.to.x, eased));
        if (Alive(i))
          tweens[i].onUpdate = std::move(update);
      }
      break;
  }
}

void TweenSystem::Step() {
  if (stepDepth == 0)
    Compact();
  if (live == 0)
    return;
  // Only the tweens there when the step begins take part: callbacks may start (appended,
  // beyond `count`) or stop (marked, skipped) others.
  ++stepDepth;
  // Time stands still within a step: each clock is read once.
  const std::array<double, 2> clockNow{clock(false), clock(true)};
  const std::size_t count = tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!Alive(i))
      continue;
    Tween* t = &tweens[i];
    // Objects are freed only when destroyed, after the frame's steps, so a live handle
    // means the address is the object's for this step.
    auto* target = const_cast<GameObject*>(slots[i].target);
    if (t->target.expired() || target->IsDestroyPending()) {
      Kill(i);
      continue;
    }
    const double now = clockNow[t->unscaled ? 1 : 0];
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
    Apply(i, target, finished ? 1.0F : Evaluate(t->ease, progress), finished);
    if (!Alive(i))
      continue;  // an update callback stopped it
    if (finished) {
      auto callback = std::move(tweens[i].onComplete);
      Kill(i);
      if (callback)
        callback();
    }
  }
  --stepDepth;
}

std::optional<double> TweenSystem::NextEnd(bool unscaled) const {
  const auto c = static_cast<std::size_t>(unscaled ? 1 : 0);
  if (nextEndStale[c]) {
    nextEndStale[c] = false;
    nextEnd[c].reset();
    for (const Slot& slot : slots) {
      if (slot.target != nullptr && slot.unscaled == unscaled &&
          (!nextEnd[c] || slot.end < *nextEnd[c]))
        nextEnd[c] = slot.end;
    }
  }
  return nextEnd[c];
}

}  // namespace quarzel
