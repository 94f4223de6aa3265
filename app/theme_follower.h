#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

// A behaviour that applies the colour theme when it starts and again on each theme
// change, for as long as it lives.
class ThemeFollower : public Behaviour {
 public:
  virtual void Apply() = 0;

 protected:
  void Start() override;
};

}  // namespace quarzel
