#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

// A persistent single instance with no state of its own.
class ReferenceManager : public Behaviour {
 public:
  static ReferenceManager* Instance();

 protected:
  void Awake() override;
};

}  // namespace quarzel
