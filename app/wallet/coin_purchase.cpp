/*
 * Owns the wallet's parts and ties them to the component's life cycle. Awake claims the single
 * instance, opens the model and puts this component into services.wallet; Start builds the panels
 * under the main menu; OnDestroy closes the model and gives the slot back. The model raises
 * coinUpdate after a balance read, which refreshes the payout panel.
 */
#include "app/wallet/coin_purchase.h"

#include <utility>

#include "app/app_services.h"
#include "app/ui_manager.h"
#include "backend/cloud/backend_manager.h"
#include "backend/payment/payment_client.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/single_instance.h"

namespace quarzel {

// The members are named through this-> because the parameters of the same names have been moved
// from by then.
CoinPurchase::CoinPurchase(AppServices& services, std::unique_ptr<payment::PaymentClient> client,
                           std::string paymentProblem, std::string paymentPageUrl)
    : services(services),
      client(std::move(client)),
      paymentProblem(std::move(paymentProblem)),
      model(*this, coinUpdate),
      purchase(*this, model, panels, services, this->client, this->paymentProblem,
               std::move(paymentPageUrl)),
      payout(*this, model, panels, this->client, this->paymentProblem) {}

CoinPurchase::~CoinPurchase() = default;

CoinPurchase* CoinPurchase::Instance() {
  return SingleInstance<CoinPurchase>::Get();
}

void CoinPurchase::RegisterWithBackend() {
  // Points at the model but shares ownership of this component, since the model is a member of it.
  if (BackendManager* backend = BackendManager::Instance())
    backend->SetWallet(std::shared_ptr<BackendWalletHooks>(shared_from_this(), &model));
}

void CoinPurchase::Awake() {
  // A component that loses the claim never becomes owner, so its Start and OnDestroy leave the
  // shared wallet alone.
  if (!SingleInstance<CoinPurchase>::Claim(*this))
    return;
  owner = true;
  // Comes before anything that can start a read: answers to calls made on a closed model are
  // dropped.
  model.Open();
  previousWallet = services.wallet;
  services.wallet = this;
  // Coins bought on the website show up when the player comes back.
  Listen(GetEngine().applicationFocus, [this](bool focused) {
    if (focused && model.canFocusWork())
      model.getCoins();
  });
  Listen(coinUpdate, [this] { payout.payoutCoinUpdate(); });
  RegisterWithBackend();
  if (!client)
    WalletModel::Log("purchases and payouts are off: " + paymentProblem);
}

void CoinPurchase::Start() {
  if (!owner)
    return;
  // Repeats the try from Awake, which has no effect while BackendManager has no instance.
  RegisterWithBackend();
  UIManager* ui = UIManager::Instance();
  GameObject* menu = ui != nullptr ? ui->Screen(GameScreens::MainScreen) : nullptr;
  if (menu == nullptr) {
    WalletModel::Log("no main menu to put the wallet panels on");
    return;
  }
  BuildWalletPanels(*menu, *this);
  payout.payoutCoinUpdate();
}

void CoinPurchase::Update() {
  payout.SpinBusyRing(GetEngine().UnscaledDeltaTime());
}

void CoinPurchase::OnDestroy() {
  if (!owner)
    return;
  owner = false;
  model.Close();
  // A wallet installed after this one stays in place.
  if (services.wallet == this)
    services.wallet = previousWallet;
  // Stops the payment thread before the engine's queue it posts to goes away.
  client.reset();
}

void CoinPurchase::OpenCHat() {
  if (panels.CHat.expired()) {
    WalletModel::Log("there is no chat window in this build");
    return;
  }
  WalletPanels::SetActive(panels.CHat, true);
}

}  // namespace quarzel
