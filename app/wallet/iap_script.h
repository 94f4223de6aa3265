#pragma once

#include <memory>

#include "platform/engine/behaviour.h"

namespace quarzel {

class GameObject;

// The coin-package panel of the main menu: three packages, each opening the wallet's
// purchase form with its price and coins, and the player's balance.
class iap_script : public Behaviour {
 public:
  // Builds the (inactive) panel "IAP_panel" under the main menu's root.
  static GameObject& Build(GameObject& mainMenu);

  void purchase_small_package();
  void purchase_medium_package();
  void pruchase_large_package();
  void open_iap();
  void back_iap();

  std::weak_ptr<GameObject> coinText;

 protected:
  void Update() override;
  // The balance changes by posted answers, which bring frames of their own.
  bool NeedsFrames() const override { return false; }
};

}  // namespace quarzel
