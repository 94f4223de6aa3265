#pragma once

#include <typeindex>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel {

// The single-instance rule of the persistent managers: the first one created wins
// and survives scene loads; a later copy destroys its object. Call Claim from Awake
// and stop there when it returns false.
template <typename T>
class SingleInstance {
 public:
  static bool Claim(T& candidate) {
    Engine& engine = candidate.GetEngine();
    if (!engine.ClaimSingleInstance(std::type_index(typeid(T)), candidate)) {
      engine.Destroy(candidate.Object());
      return false;
    }
    engine.DontDestroyOnLoad(candidate.Object());
    return true;
  }
  static T* Get() {
    Engine* engine = Engine::Current();
    if (engine == nullptr)
      return nullptr;
    return dynamic_cast<T*>(engine->SingleInstanceOf(std::type_index(typeid(T))));
  }
};

}  // namespace quarzel
