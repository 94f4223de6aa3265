/*
 * Registers itself as the single instance when it awakes, which is where Instance looks it up.
 */
#include "app/reference_manager.h"

#include "platform/engine/single_instance.h"

namespace quarzel {

ReferenceManager* ReferenceManager::Instance() {
  return SingleInstance<ReferenceManager>::Get();
}

void ReferenceManager::Awake() {
  SingleInstance<ReferenceManager>::Claim(*this);
}

}  // namespace quarzel
