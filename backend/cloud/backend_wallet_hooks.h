#pragma once

namespace quarzel {

// What BackendManager asks of the coin wallet; the wallet implements it and registers
// itself with BackendManager::SetWallet.
class BackendWalletHooks {
 public:
  virtual ~BackendWalletHooks() = default;
  // From now on, each time the app regains focus the balance is read again.
  virtual void EnableFocusRefresh() = 0;
  // Starts the reads of balance, master wins, master losses, fee limit and earned coins.
  virtual void RefreshCloudValues() = 0;
};

}  // namespace quarzel
