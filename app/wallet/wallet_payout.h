#pragma once

#include <memory>
#include <string>

namespace quarzel {

namespace payment {
class PaymentClient;
enum class PayoutResult;
}  // namespace payment

class Behaviour;
class WalletModel;
struct WalletPanels;

// Paying coins out as money through the payment platform with the payout panel.
class WalletPayout {
 public:
  // The result stays on screen this long before the panel resets.
  static constexpr double kResultPause = 2.0;

  // `client` may be empty (no usable payment settings; `paymentProblem` says why):
  // payouts then fail with their failure text.
  WalletPayout(Behaviour& host, WalletModel& model, WalletPanels& panels,
               const std::unique_ptr<payment::PaymentClient>& client,
               const std::string& paymentProblem);

  void payoutPannelActivate();
  void payoutPannelClose();
  // Shows the cached balance on the panel.
  void payoutCoinUpdate();
  void OntextValueChange();
  void Payout();
  // Turns the busy ring while the panel's busy overlay shows.
  void SpinBusyRing(double realSeconds);
  bool BusyShown() const;

 private:
  void OnPayoutDone(int coinsPaid, payment::PayoutResult result);

  Behaviour& host;
  WalletModel& model;
  WalletPanels& panels;
  const std::unique_ptr<payment::PaymentClient>& client;
  const std::string& paymentProblem;
  bool payoutRunning = false;
};

}  // namespace quarzel
