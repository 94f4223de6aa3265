/*
 * Sells coin packages through the payment client and runs the panel that leads to the payment
 * page. OpenPurchase records the package, MakeTransaction sends the charge, and OnPurchaseDone
 * either reopens the form for another try or stores the new balance and closes the form after a
 * pause. purchaseRunning covers that whole span, so a second sale cannot start before the first
 * has finished. The website panel keeps no state of its own beyond the player id it displays.
 */
#include "app/wallet/wallet_purchase.h"

#include <utility>

#include "app/app_services.h"
#include "app/preference_manager.h"
#include "app/ui_manager.h"
#include "app/wallet/wallet_model.h"
#include "app/wallet/wallet_panels.h"
#include "backend/payment/payment_client.h"
#include "backend/payment/payment_results.h"
#include "platform/engine/behaviour.h"
#include "platform/services/device_services.h"

namespace quarzel {
namespace {

constexpr const char* kTransactionPrompt = "Are you sure to make transaction!";
constexpr const char* kSignInFirst = "Sign in again to buy coins";

}  // namespace

WalletPurchase::WalletPurchase(Behaviour& host, WalletModel& model, WalletPanels& panels,
                               AppServices& services,
                               const std::unique_ptr<payment::PaymentClient>& client,
                               const std::string& paymentProblem, std::string paymentPageUrl)
    : host(host),
      model(model),
      panels(panels),
      services(services),
      client(client),
      paymentProblem(paymentProblem),
      paymentPage(std::move(paymentPageUrl)) {}

// May be called while a sale is running: the package changes, but the button stays off and the
// running sale's message is kept.
void WalletPurchase::OpenPurchase(int amount, int coinsToBuy) {
  purchaseAmount = amount;
  purchaseCoins = coinsToBuy;
  WalletPanels::SetActive(panels.backgroundImage, true);
  WalletPanels::SetActive(panels.contents, true);
  WalletPanels::SetInteractable(panels.transactionBtn, !purchaseRunning);
  WalletPanels::SetText(panels.email, PreferenceManager::GetString(keys::kPaymentEmail, ""));
  if (!purchaseRunning)
    WalletPanels::SetText(panels.message, kTransactionPrompt);
  WalletPanels::SetText(panels.purchaseTitle, "Buy " + std::to_string(coinsToBuy) + " coins for $" +
                                                  std::to_string(amount));
}

// Hides the form without ending a running sale. The password is blanked so that it does not remain
// in the field.
void WalletPurchase::Close() {
  WalletPanels::SetActive(panels.contents, false);
  WalletPanels::SetActive(panels.backgroundImage, false);
  WalletPanels::SetText(panels.password, "");
}

void WalletPurchase::MakeTransaction() {
  if (purchaseRunning)
    return;
  // Money taken for coins that cannot be stored would be lost: no cloud player, no sale.
  if (WalletModel::SignedInUid().empty()) {
    WalletPanels::SetText(panels.message, kSignInFirst);
    return;
  }
  purchaseRunning = true;
  // Fixes what this sale will credit. If a 500-coin sale is pending and the 1000-coin package is
  // opened, purchaseCoins becomes 1000 but 500 coins are still added.
  chargedCoins = purchaseCoins;
  WalletPanels::SetInteractable(panels.transactionBtn, false);
  if (UIManager* ui = UIManager::Instance())
    ui->ActivateScreen(GameScreens::LoadingScreen);
  WalletPanels::SetActive(panels.contents, false);
  if (!client) {
    WalletModel::Log("purchase not sent: " + paymentProblem);
    // Goes through the normal failure path, which removes the loading screen, brings the fields
    // back and clears purchaseRunning.
    OnPurchaseDone(payment::PurchaseResult::PayFailed);
    return;
  }
  client->Purchase(WalletPanels::GetText(panels.email), WalletPanels::GetText(panels.password),
                   purchaseAmount, [life = model.Lifetime(), this](payment::PurchaseResult result) {
                     // The model's lifetime is tested before `this` is touched, so an answer
                     // arriving after the model has closed is dropped.
                     if (!life.expired())
                       OnPurchaseDone(result);
                   });
}

void WalletPurchase::OnPurchaseDone(payment::PurchaseResult result) {
  if (UIManager* ui = UIManager::Instance())
    ui->DeactivateScreen(GameScreens::LoadingScreen);
  if (result != payment::PurchaseResult::Purchased) {
    purchaseRunning = false;
    // The fields were hidden, not cleared, so the player can correct them and press again.
    WalletPanels::SetActive(panels.contents, true);
    WalletPanels::SetInteractable(panels.transactionBtn, true);
    WalletPanels::SetText(panels.message, std::string(payment::PurchaseMessage(result)));
    return;
  }
  WalletPanels::SetText(panels.message, std::string(payment::PurchaseMessage(result)));
  // Remembered once a purchase has succeeded, so a mistyped address from a failed try is not
  // stored; OpenPurchase fills the field from it.
  PreferenceManager::SetString(keys::kPaymentEmail, WalletPanels::GetText(panels.email));
  // Adds to the balance cached at this moment: 200 coins plus a 500-coin package stores 700.
  model.StoreSettledBalance(model.Coins() + chargedCoins);
  // purchaseRunning stays set during the pause, so the button remains off while the success
  // message is read.
  host.Invoke("FinishPurchase", kResultPause, [this] {
    purchaseRunning = false;
    WalletPanels::SetInteractable(panels.transactionBtn, true);
    WalletPanels::SetText(panels.message, kTransactionPrompt);
    Close();
  });
}

void WalletPurchase::OpenForTransaction() {
  WalletPanels::SetText(panels.info, "");
  const std::string uid = WalletModel::SignedInUid();
  WalletPanels::SetText(panels.userID, uid.empty() ? "Sign in to get your player id" : uid);
  WalletPanels::SetActive(panels.TransactionScreen, true);
}

void WalletPurchase::TransactionScreenClose() {
  WalletPanels::SetActive(panels.TransactionScreen, false);
}

void WalletPurchase::CopyText() {
  const std::string uid = WalletModel::SignedInUid();
  // The panel shows the id read when it was opened. If the player has signed out or changed since,
  // the texts differ and nothing is copied.
  if (uid.empty() || uid != WalletPanels::GetText(panels.userID)) {
    WalletPanels::SetText(panels.info, "Sign in first");
    return;
  }
  if (services.device != nullptr)
    services.device->SetClipboardText(uid);
  WalletPanels::SetText(panels.info, "Copied");
}

void WalletPurchase::MakeTranscationusingURL() {
  // A missing device service and a failed OpenUrl give the same message; on success the info line
  // is left as it was.
  if (services.device == nullptr || !services.device->OpenUrl(paymentPage))
    WalletPanels::SetText(panels.info, "Could not open a browser");
}

}  // namespace quarzel
