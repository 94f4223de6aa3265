/*
 * Builds the coin-package panel and runs its buttons. Build makes the whole panel and leaves it
 * inactive; open_iap and back_iap switch the object the script sits on. A package button calls its
 * purchase method, which hands a price in dollars and a coin count to CoinPurchase through Open.
 * Update copies the wallet's cached balance into the text that coinText points to.
 */
#include "app/wallet/iap_script.h"

#include <cstdio>
#include <string>

#include "app/app_services.h"
#include "app/ports/wallet_port.h"
#include "app/screens/screen_handler.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "app/ui_manager.h"
#include "app/wallet/coin_purchase.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

void Sound() {
  if (auto* audio = AudioManager::Instance())
    audio->PlayButtonSound();
}

void Open(int dollars, int coins) {
  if (CoinPurchase* wallet = CoinPurchase::Instance())
    wallet->OpenPurchase(dollars, coins);
  else
    std::fprintf(stderr, "quarzel: no wallet; coin packages cannot be bought\n");
}

}  // namespace

GameObject& iap_script::Build(GameObject& mainMenu) {
  using ui::ButtonStyle;
  GameObject& panel = ui::Node(mainMenu, "IAP_panel", {0, 0}, {720, 1280});
  ui::AddVeil(panel);
  // Added before the children, as the coin text and the button bindings below need it.
  auto& script = panel.AddComponent<iap_script>();
  ui::Panel(panel, "Ground", {0, 10}, {620, 800});
  ui::AddImage(panel, "Coin", {0, 320}, {110, 110}, ui::Coin());
  ui::AddText(panel, "Title", "Coin packages", {0, 225}, {520, 70}, 40, true,
              ui::TextRole::OnPanel);
  script.coinText =
      ui::AddText(panel, "CoinText", ": 0", {0, 170}, {520, 50}, 28, true, ui::TextRole::Muted)
          .Object()
          .Handle();
  struct Package {
    const char* name;
    const char* label;
    float y;
    void (iap_script::*call)();
  };
  // The prices and coin counts in these labels are only text; the amounts passed to the wallet
  // stand in the purchase methods, so change both together. The rows are 115 apart and 96 high,
  // which leaves a gap of 19.
  const Package packages[] = {
      {"SmallPackageButton", "100 coins  \u00b7  $1", 70, &iap_script::purchase_small_package},
      {"MediumPackageButton", "500 coins  \u00b7  $5", -45, &iap_script::purchase_medium_package},
      {"LargePackageButton", "1500 coins  \u00b7  $15", -160, &iap_script::pruchase_large_package},
  };
  for (const Package& p : packages) {
    Button& b = ui::AddButton(panel, p.name, p.label, {0, p.y}, {500, 96}, ButtonStyle::Accent,
                              ui::Coin(), 32);
    // Copied out of the local table, which is gone by the time a button is pressed.
    auto call = p.call;
    Bind<iap_script>(b, script, [call](iap_script& s) {
      (s.*call)();
      Sound();
    });
  }
  Bind<iap_script>(ui::AddButton(panel, "CloseButton", "Close", {0, -300}, {260, 84},
                                 ButtonStyle::Neutral, nullptr, 28),
                   script, [](iap_script& s) {
                     s.back_iap();
                     Sound();
                   });
  panel.SetActive(false);
  return panel;
}

void iap_script::purchase_small_package() {
  Open(1, 100);
}
void iap_script::purchase_medium_package() {
  Open(5, 500);
}
void iap_script::pruchase_large_package() {
  Open(15, 1500);
}

void iap_script::open_iap() {
  Object().SetActive(true);
}

void iap_script::back_iap() {
  Object().SetActive(false);
}

void iap_script::Update() {
  // The player's cached balance: the screen manager's my_coins is never kept up to date.
  const UIManager* ui = UIManager::Instance();
  // With no screen manager, no services or no wallet this is null and the text reads ": 0".
  const WalletPort* wallet =
      ui != nullptr && ui->services != nullptr ? ui->services->wallet : nullptr;
  // Nothing is written once the text object is gone.
  if (auto t = coinText.lock())
    t->GetComponent<Text>()->text = ": " + std::to_string(wallet != nullptr ? wallet->Coins() : 0);
}

}  // namespace quarzel
