#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

// A persistent one-per-run object of the first scene; it holds nothing.
class SaveCoinScript : public Behaviour {
 public:
  static SaveCoinScript* Instance();

 protected:
  void Awake() override;
};

}  // namespace quarzel
