#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"

namespace quarzel {

class GameObject;

// One animation: `sample` poses the object at a time in seconds from the clip's start.
struct AnimationClip {
  std::string name;
  double length = 1;
  bool loop = false;
  std::function<void(GameObject&, double)> sample;
};

// Plays clips, switching on named triggers. A trigger stays set until a transition
// uses it or it is reset. Time advances by game time x speed while enabled.
class Animator : public Behaviour {
 public:
  float speed = 1;
  bool unscaledTime = false;

  void AddClip(AnimationClip clip);
  // Pressing `trigger` switches to `clipName` from any clip.
  void AddTransition(const std::string& trigger, const std::string& clipName);
  const std::vector<AnimationClip>& Clips() const { return clips; }

  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  bool IsTriggerSet(const std::string& trigger) const { return triggers.count(trigger) > 0; }
  void Play(const std::string& clipName);
  const std::string& CurrentClip() const { return current; }
  double ClipTime() const { return time; }
  // The current clip has run to its end (never for a looping clip).
  bool Finished() const;

 protected:
  void Update() override;
  // While a clip that poses something plays, or a set trigger has a transition to take.
  bool NeedsFrames() const override;

 private:
  const AnimationClip* Find(const std::string& name) const;
  void Sample();
  std::vector<AnimationClip> clips;
  std::map<std::string, std::string> transitions;
  std::set<std::string> triggers;
  std::string current;
  double time = 0;
};

}  // namespace quarzel
