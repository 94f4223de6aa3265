/*
 * Sets up the wallet once: loads its settings, makes a payment client if they allow one, and puts
 * it into a CoinPurchase on an object that survives scene loads.
 */
#include "app/wallet/wallet_link.h"

#include <cstdio>
#include <memory>

#include "app/app_services.h"
#include "app/wallet/coin_purchase.h"
#include "app/wallet/wallet_settings.h"
#include "backend/payment/payment_client.h"
#include "platform/engine/engine.h"

namespace quarzel {

void AddCoinPurchase(Engine& engine, AppServices& services, const std::string& deploymentFile) {
  if (CoinPurchase::Instance() != nullptr)
    return;
  WalletSettings settings = LoadWalletSettings(deploymentFile, payment::ProcessEnvironment());
  if (!settings.siteError.empty())
    std::fprintf(stderr, "quarzel: payment settings: %s; using %s\n", settings.siteError.c_str(),
                 settings.siteHost.c_str());
  // Stays null without usable payment settings; the wallet is still added and is given
  // paymentError to explain why.
  std::unique_ptr<payment::PaymentClient> client;
  if (settings.payment) {
    // The client posts its work through this pointer, so the client has to go before the engine
    // does.
    Engine* owner = &engine;
    client = std::make_unique<payment::PaymentClient>(
        std::move(*settings.payment),
        [owner](std::function<void()> work) { owner->Queue().Post(std::move(work)); });
  }
  GameObject& holder = engine.CreateObject("CoinPurchase");
  engine.DontDestroyOnLoad(holder);
  holder.AddComponent<CoinPurchase>(services, std::move(client), settings.paymentError,
                                    settings.PaymentPageUrl());
}

}  // namespace quarzel
