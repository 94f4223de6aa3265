#pragma once

namespace quarzel {

class CoinPurchase;
class GameObject;

// Builds the wallet's purchase form, pay-on-the-website panel and payout panel (inactive)
// under the main menu's root and points the wallet's panel fields at them.
void BuildWalletPanels(GameObject& mainMenu, CoinPurchase& wallet);

}  // namespace quarzel
