/*
 * Runs a clock for the current clip and poses the object through that clip's callback. Update
 * takes usable triggers first, then adds the elapsed time and samples, so a clip started by a
 * trigger is first posed one step in, while Play poses it at time 0 at once.
 */
#include "platform/engine/animator.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel {

void Animator::AddClip(AnimationClip clip) {
  const bool first = clips.empty();
  clips.push_back(std::move(clip));
  if (first)
    current = clips.front().name;
}

void Animator::AddTransition(const std::string& trigger, const std::string& clipName) {
  transitions[trigger] = clipName;
}

void Animator::SetTrigger(const std::string& trigger) {
  triggers.insert(trigger);
}

void Animator::ResetTrigger(const std::string& trigger) {
  triggers.erase(trigger);
}

const AnimationClip* Animator::Find(const std::string& name) const {
  // When two clips share a name, the one added first is found.
  for (const auto& c : clips) {
    if (c.name == name)
      return &c;
  }
  return nullptr;
}

void Animator::Play(const std::string& clipName) {
  if (Find(clipName) == nullptr)
    return;
  current = clipName;
  time = 0;
  Sample();
}

bool Animator::Finished() const {
  const AnimationClip* clip = Find(current);
  return clip == nullptr || (!clip->loop && time >= clip->length);
}

void Animator::Sample() {
  const AnimationClip* clip = Find(current);
  if (clip == nullptr || !clip->sample)
    return;
  // A 2-second clip at time 5 is sampled at 1 if it loops and held at 2 if not; the stored time
  // itself is not wrapped.
  double t = time;
  if (clip->loop && clip->length > 0) {
    t = std::fmod(time, clip->length);
  } else if (t > clip->length) {
    t = clip->length;
  }
  clip->sample(Object(), t);
}

bool Animator::NeedsFrames() const {
  for (const std::string& trigger : triggers) {
    if (auto t = transitions.find(trigger); t != transitions.end() && Find(t->second) != nullptr)
      return true;
  }
  const AnimationClip* clip = Find(current);
  return speed != 0 && clip != nullptr && clip->sample && !Finished();
}

void Animator::Update() {
  // The set is walked in name order: if several triggers can fire in one frame, all are used up
  // and the last one's clip stays. A trigger without a usable transition remains set.
  for (auto it = triggers.begin(); it != triggers.end();) {
    auto transition = transitions.find(*it);
    if (transition != transitions.end() && Find(transition->second) != nullptr) {
      current = transition->second;
      time = 0;
      it = triggers.erase(it);
    } else {
      ++it;
    }
  }
  const double dt = unscaledTime ? GetEngine().UnscaledDeltaTime() : GetEngine().DeltaTime();
  time += dt * speed;
  Sample();
}

}  // namespace quarzel
