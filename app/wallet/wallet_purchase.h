#pragma once

#include <memory>
#include <string>

namespace quarzel {

namespace payment {
class PaymentClient;
enum class PurchaseResult;
}  // namespace payment

class Behaviour;
class WalletModel;
struct AppServices;
struct WalletPanels;

// Selling coin packages through the payment platform with the purchase form, and the
// pay-on-the-website panel.
class WalletPurchase {
 public:
  // The result stays on screen this long before the form resets.
  static constexpr double kResultPause = 2.0;

  // `client` may be empty (no usable payment settings; `paymentProblem` says why):
  // purchases then fail with their failure text.
  WalletPurchase(Behaviour& host, WalletModel& model, WalletPanels& panels, AppServices& services,
                 const std::unique_ptr<payment::PaymentClient>& client,
                 const std::string& paymentProblem, std::string paymentPageUrl);

  void OpenPurchase(int amount, int coinsToBuy);
  void Close();
  void MakeTransaction();
  void OpenForTransaction();
  void TransactionScreenClose();
  void CopyText();
  void MakeTranscationusingURL();

  int amountToPurchase() const { return purchaseAmount; }
  int coinPurchased() const { return purchaseCoins; }
  const std::string& PaymentPageUrl() const { return paymentPage; }

 private:
  void OnPurchaseDone(payment::PurchaseResult result);

  Behaviour& host;
  WalletModel& model;
  WalletPanels& panels;
  AppServices& services;
  const std::unique_ptr<payment::PaymentClient>& client;
  const std::string& paymentProblem;
  std::string paymentPage;

  int purchaseAmount = 0;
  int purchaseCoins = 0;
  // The coins of the purchase under way, fixed when it starts.
  int chargedCoins = 0;
  bool purchaseRunning = false;
};

}  // namespace quarzel
