#pragma once

#include <string>

namespace quarzel {

class Engine;
struct AppServices;

// Adds the persistent wallet (CoinPurchase) beside the screens, with the payment client
// configured from the deployment settings file (may be empty) and the environment. It
// becomes `services.wallet` and registers with BackendManager, so add it after that. Call
// after the first scene's screens exist; a second call does nothing.
void AddCoinPurchase(Engine& engine, AppServices& services, const std::string& deploymentFile);

}  // namespace quarzel
