/*
 * Registers the component as the shared instance on waking, for Instance() to find.
 */
#include "app/master/save_coin_script.h"

#include "platform/engine/single_instance.h"

namespace quarzel {

SaveCoinScript* SaveCoinScript::Instance() {
  return SingleInstance<SaveCoinScript>::Get();
}

void SaveCoinScript::Awake() {
  SingleInstance<SaveCoinScript>::Claim(*this);
}

}  // namespace quarzel
