#pragma once

#include <memory>
#include <string>

namespace quarzel {

class CoinPurchase;
class GameObject;

// The wallet's panel objects under the main menu, and the small reads and writes the
// purchase and payout flows make on them. Every handle may be empty (no main menu) or
// gone; the helpers then do nothing.
struct WalletPanels {
  std::weak_ptr<GameObject> CHat;
  std::weak_ptr<GameObject> LoadingScreen;
  std::weak_ptr<GameObject> email;
  std::weak_ptr<GameObject> password;
  std::weak_ptr<GameObject> message;
  std::weak_ptr<GameObject> transactionBtn;
  std::weak_ptr<GameObject> contents;
  std::weak_ptr<GameObject> backgroundImage;
  std::weak_ptr<GameObject> payoutPannel;
  std::weak_ptr<GameObject> availableCoins;
  std::weak_ptr<GameObject> CoinstoConvert;
  std::weak_ptr<GameObject> PayoutInfo;
  std::weak_ptr<GameObject> PayoutButton;
  std::weak_ptr<GameObject> payoutEmail;
  std::weak_ptr<GameObject> payoutPassword;
  std::weak_ptr<GameObject> userID;
  std::weak_ptr<GameObject> TransactionScreen;
  std::weak_ptr<GameObject> info;
  std::weak_ptr<GameObject> purchaseTitle;

  static void SetActive(const std::weak_ptr<GameObject>& o, bool value);
  // The text of a label, or of an input field.
  static void SetText(const std::weak_ptr<GameObject>& o, const std::string& value);
  static std::string GetText(const std::weak_ptr<GameObject>& o);
  // A button that cannot be pressed also looks it.
  static void SetInteractable(const std::weak_ptr<GameObject>& o, bool value);
};

// Builds the wallet's purchase form, pay-on-the-website panel and payout panel (inactive)
// under the main menu's root and points the wallet's panel handles at them.
void BuildWalletPanels(GameObject& mainMenu, CoinPurchase& wallet);

}  // namespace quarzel
