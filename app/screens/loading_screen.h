#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

class Engine;
class GameObject;

// The busy overlay: a veil with a turning ring. It has no handler of its own; this
// component only turns the ring, on real time.
class LoadingScreen : public Behaviour {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);

 protected:
  void Update() override;
};

}  // namespace quarzel
