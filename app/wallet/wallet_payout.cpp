/*
 * Runs a cash-out from the typed amount to the stored balance. Edits are checked against the
 * cached balance to set the status line and the button; Payout checks again, raises payoutRunning
 * and sends the request, and OnPayoutDone handles the answer. Coins are taken off after the
 * platform reports Paid, not before. payoutRunning spans the request and the pause that shows a
 * success, and it blocks a second payout even if the panel is closed and reopened meanwhile.
 */
#include "app/wallet/wallet_payout.h"

#include "app/wallet/payout_check.h"
#include "app/wallet/wallet_model.h"
#include "app/wallet/wallet_panels.h"
#include "backend/payment/payment_client.h"
#include "backend/payment/payment_results.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"

namespace quarzel {
namespace {

// Shown for each result other than Paid and RequestFailed, including the NotConfirmed used when
// there is no client.
constexpr const char* kTransactionFailed = "Could not make a transaction Try again Later!";

}  // namespace

// `client` and `paymentProblem` are kept as references to the owner's own variables, so both must
// outlive this object, and a client set later is seen here.
WalletPayout::WalletPayout(Behaviour& host, WalletModel& model, WalletPanels& panels,
                           const std::unique_ptr<payment::PaymentClient>& client,
                           const std::string& paymentProblem)
    : host(host), model(model), panels(panels), client(client), paymentProblem(paymentProblem) {}

bool WalletPayout::BusyShown() const {
  const auto busy = panels.LoadingScreen.lock();
  return busy && busy->ActiveInHierarchy();
}

void WalletPayout::SpinBusyRing(double realSeconds) {
  // The busy ring turns on real time, like the shell's busy overlay.
  if (auto busy = panels.LoadingScreen.lock(); busy && busy->ActiveInHierarchy()) {
    // Turns by 300 per real second, so a frame of 0.02 seconds subtracts 6.
    if (GameObject* spinner = busy->Find("Spinner"))
      spinner->transform.localRotation -= static_cast<float>(realSeconds * 300.0);
  }
}

void WalletPayout::payoutPannelActivate() {
  WalletPanels::SetActive(panels.payoutPannel, true);
  // The amount is cleared before the status line because clearing it can trigger
  // OntextValueChange, whose message would otherwise remain on a freshly opened panel.
  WalletPanels::SetText(panels.CoinstoConvert, "");
  WalletPanels::SetText(panels.PayoutInfo, "");
  WalletPanels::SetInteractable(panels.PayoutButton, false);
  WalletPanels::SetActive(panels.LoadingScreen, payoutRunning);
  payoutCoinUpdate();
}

// Does not cancel a running payout; its result is still handled, and reopening brings the busy
// overlay back.
void WalletPayout::payoutPannelClose() {
  WalletPanels::SetActive(panels.payoutPannel, false);
  WalletPanels::SetText(panels.payoutPassword, "");
}

void WalletPayout::payoutCoinUpdate() {
  WalletPanels::SetText(panels.availableCoins, std::to_string(model.Coins()));
}

void WalletPayout::OntextValueChange() {
  const PayoutCheck check =
      CheckPayoutInput(WalletPanels::GetText(panels.CoinstoConvert), model.Coins());
  WalletPanels::SetText(panels.PayoutInfo, check.message);
  WalletPanels::SetInteractable(panels.PayoutButton, check.enabled && !payoutRunning);
}

void WalletPayout::Payout() {
  if (payoutRunning)
    return;
  // Checked again at the press, because the cached balance may have changed since the last edit
  // set the button.
  const PayoutCheck check =
      CheckPayoutInput(WalletPanels::GetText(panels.CoinstoConvert), model.Coins());
  if (!check.enabled) {
    WalletPanels::SetText(panels.PayoutInfo, check.message);
    WalletPanels::SetInteractable(panels.PayoutButton, false);
    return;
  }
  // Without a cloud player the coins could not be taken off after the money is paid.
  if (WalletModel::SignedInUid().empty()) {
    WalletPanels::SetText(panels.PayoutInfo, "Sign in again to cash out");
    return;
  }
  // Set before the branch without a client, since that path calls OnPayoutDone directly and relies
  // on it to clear the flag.
  payoutRunning = true;
  WalletPanels::SetInteractable(panels.PayoutButton, false);
  WalletPanels::SetActive(panels.LoadingScreen, true);
  if (!client) {
    WalletModel::Log("payout not sent: " + paymentProblem);
    OnPayoutDone(check.coins, payment::PayoutResult::NotConfirmed);
    return;
  }
  // The completion carries the amount that was sent, so later edits of the field cannot change
  // what is deducted.
  const int n = check.coins;
  client->Payout(WalletPanels::GetText(panels.payoutEmail),
                 WalletPanels::GetText(panels.payoutPassword), n,
                 [life = model.Lifetime(), this, n](payment::PayoutResult result) {
                   if (!life.expired())
                     OnPayoutDone(n, result);
                 });
}

void WalletPayout::OnPayoutDone(int coinsPaid, payment::PayoutResult result) {
  WalletPanels::SetActive(panels.LoadingScreen, false);
  if (result != payment::PayoutResult::Paid) {
    payoutRunning = false;
    WalletPanels::SetText(panels.PayoutInfo, result == payment::PayoutResult::RequestFailed
                                                 ? std::string(payment::PayoutMessage(result))
                                                 : std::string(kTransactionFailed));
    // The player may simply try again with the same amount.
    WalletPanels::SetInteractable(
        panels.PayoutButton,
        CheckPayoutInput(WalletPanels::GetText(panels.CoinstoConvert), model.Coins()).enabled);
    return;
  }
  WalletPanels::SetText(panels.PayoutInfo, std::string(payment::PayoutMessage(result)));
  // Starts from the balance cached now, not the one at the press: with 500 cached and 120 paid
  // out, 380 is stored.
  model.StoreSettledBalance(model.Coins() - coinsPaid);
  WalletPanels::SetInteractable(panels.PayoutButton, false);
  host.Invoke("FinishPayout", kResultPause, [this] {
    payoutRunning = false;
    // Clearing the amount is no edit of the player's: the success stays on the status
    // line until they type again, instead of the empty field's "Enter a valid Number".
    const std::string shown = WalletPanels::GetText(panels.PayoutInfo);
    WalletPanels::SetText(panels.CoinstoConvert, "");
    WalletPanels::SetText(panels.PayoutInfo, shown);
    WalletPanels::SetInteractable(panels.PayoutButton, false);
  });
}

}  // namespace quarzel
