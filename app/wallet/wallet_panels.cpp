/*
 * Builds the three wallet panels under the main menu and supplies the helpers that read and write
 * their parts through weak handles. Each builder creates a veil with a panel on it, adds labels,
 * fields and buttons, and stores in wallet.panels the handles that the purchase and payout code
 * uses later. Button presses and edits of the payout amount go back to the CoinPurchase given to
 * the builder, so it has to exist before the panels are built. Labels that depend on a balance, a
 * package or a player start blank or as a placeholder, and the flows fill them when a panel opens.
 */
#include "app/wallet/wallet_panels.h"

#include <functional>

#include "app/mode_response.h"
#include "app/screens/screen_handler.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "app/wallet/coin_purchase.h"
#include "platform/engine/button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"

namespace quarzel {
namespace {

using ui::ButtonStyle;
using ui::TextRole;

void Sound() {
  if (auto* audio = AudioManager::Instance())
    audio->PlayButtonSound();
}

GameObject& Veil(GameObject& parent, const std::string& name) {
  return ui::Veil(parent, name);
}

// The call runs first and the sound follows whatever the flow decided, since `call` returns
// nothing. A press that the flow turns down therefore still clicks.
void OnPress(Button& button, CoinPurchase& wallet, std::function<void(CoinPurchase&)> call) {
  Bind<CoinPurchase>(button, wallet, [call = std::move(call)](CoinPurchase& w) {
    call(w);
    Sound();
  });
}

// Gives a field its size, content type and a limit of 254 characters. A caller that needs a
// tighter limit sets it on the returned input afterwards, as the payout amount does.
TextInput& Field(GameObject& parent, const std::string& name, const std::string& hint, Vec2 at,
                 TextInput::ContentType type) {
  TextInput& input = ui::AddInput(parent, name, hint, at, {520, 84});
  input.contentType = type;
  input.characterLimit = 254;
  return input;
}

void BuildPurchaseForm(GameObject& menu, CoinPurchase& wallet) {
  GameObject& veil = Veil(menu, "PurchaseBackground");
  // Wider and taller than the package panel it opens from, so it covers it whole.
  GameObject& panel = ui::Panel(veil, "Panel", {0, 10}, {660, 840});
  ui::AddImage(panel, "Coin", {0, 310}, {100, 100}, ui::Coin());
  // Blank until WalletPurchase::OpenPurchase writes the package into it, for example "Buy 500
  // coins for $5".
  wallet.panels.purchaseTitle =
      ui::AddText(panel, "Title", "", {0, 215}, {600, 64}, 36, true, TextRole::OnPanel)
          .Object()
          .Handle();
  ui::AddText(panel, "Subtitle", "Pay with your Virelle account", {0, 165}, {600, 44}, 24, false,
              TextRole::Muted);
  // Groups the fields and the buy button so that one SetActive hides them while a sale is running.
  // The title, message and close button sit on the panel itself and stay visible during that time.
  GameObject& contents = ui::Node(panel, "Contents", {0, -5}, {660, 300});
  Field(contents, "Email", "Virelle e-mail", {0, 95}, TextInput::ContentType::EmailAddress);
  Field(contents, "Password", "Password", {0, -10}, TextInput::ContentType::Password);
  Button& confirm = ui::AddButton(contents, "ConfirmButton", "Buy now", {0, -125}, {400, 92},
                                  ButtonStyle::Accent, ui::Coin(), 32);
  OnPress(confirm, wallet, [](CoinPurchase& w) { w.MakeTransaction(); });
  wallet.panels.message =
      ui::AddText(panel, "Message", "", {0, -225}, {600, 64}, 26, true, TextRole::OnPanel)
          .Object()
          .Handle();
  Button& close = ui::AddButton(panel, "CloseButton", "Close", {0, -335}, {260, 80},
                                ButtonStyle::Neutral, nullptr, 28);
  OnPress(close, wallet, [](CoinPurchase& w) { w.Close(); });

  // The veil is the root of the form, so switching this handle shows or hides the panel and all
  // its children together.
  wallet.panels.backgroundImage = veil.Handle();
  wallet.panels.contents = contents.Handle();
  // Find looks the fields up by the names given to Field above, so a rename has to be made in both
  // places.
  wallet.panels.email = contents.Find("Email")->Handle();
  wallet.panels.password = contents.Find("Password")->Handle();
  wallet.panels.transactionBtn = confirm.Object().Handle();
}

void BuildPayOnWebsitePanel(GameObject& menu, CoinPurchase& wallet) {
  GameObject& veil = Veil(menu, "TransactionScreen");
  GameObject& panel = ui::Panel(veil, "Panel", {0, 20}, {640, 880});
  ui::AddText(panel, "Title", "Coins and cash", {0, 375}, {580, 70}, 40, true, TextRole::OnPanel);
  // Cashing out comes first: it is what the menu's "Cash out" is pressed for.
  Button& cashOut = ui::AddButton(panel, "CashOutButton", "Cash out coins", {0, 280}, {480, 96},
                                  ButtonStyle::Accent, ui::Coin(), 32);
  OnPress(cashOut, wallet, [](CoinPurchase& w) { w.payoutPannelActivate(); });
  ui::AddText(panel, "CashOutBody", "Coins to money on your Virelle account", {0, 205}, {580, 40},
              22, false, TextRole::Muted);
  GameObject& rule = ui::Node(panel, "Divider", {0, 160}, {560, 2});
  rule.AddComponent<Image>().color = Color{128, 128, 140, 70};
  ui::AddText(panel, "WebsiteTitle", "Buy coins on the website", {0, 115}, {580, 52}, 30, true,
              TextRole::OnPanel);
  ui::AddText(panel, "WebsiteBody", "Enter your player id on the payment page:", {0, 65}, {580, 44},
              24, false, TextRole::Muted);
  GameObject& idBox = ui::Node(panel, "UserIDBox", {0, 0}, {560, 70});
  Image& idGround = idBox.AddComponent<Image>();
  idGround.picture = ui::RoundedFill(560, 70, 14);
  idGround.color = Color{128, 128, 140, 60};
  // Holds either the player id or a prompt to sign in. CopyText compares this text with the
  // signed-in id before copying, so it must stay the bare id without a prefix or other decoration.
  wallet.panels.userID =
      ui::AddText(idBox, "UserID", "", {0, 0}, {540, 64}, 24, true, TextRole::OnPanel)
          .Object()
          .Handle();
  // The two buttons share a row: their positions are 270 apart and each is 250 wide, which leaves
  // a gap of 20.
  Button& copy = ui::AddButton(panel, "CopyButton", "Copy id", {-135, -95}, {250, 84},
                               ButtonStyle::Neutral, nullptr, 28);
  OnPress(copy, wallet, [](CoinPurchase& w) { w.CopyText(); });
  Button& site = ui::AddButton(panel, "WebsiteButton", "Open page", {135, -95}, {250, 84},
                               ButtonStyle::Accent, nullptr, 28);
  OnPress(site, wallet, [](CoinPurchase& w) { w.MakeTranscationusingURL(); });
  wallet.panels.info =
      ui::AddText(panel, "Info", "", {0, -190}, {580, 64}, 24, true, TextRole::OnPanel)
          .Object()
          .Handle();
  ui::AddText(panel, "Note", "Coins bought there show up when you return.", {0, -255}, {580, 44},
              22, false, TextRole::Muted);
  Button& close = ui::AddButton(panel, "CloseButton", "Close", {0, -355}, {260, 80},
                                ButtonStyle::Neutral, nullptr, 28);
  OnPress(close, wallet, [](CoinPurchase& w) { w.TransactionScreenClose(); });
  wallet.panels.TransactionScreen = veil.Handle();
}

void BuildPayoutPanel(GameObject& menu, CoinPurchase& wallet) {
  GameObject& veil = Veil(menu, "PayoutPanel");
  // Over the panel it is opened from, covering it whole.
  GameObject& panel = ui::Panel(veil, "Panel", {0, 20}, {660, 900});
  ui::AddText(panel, "Title", "Cash out", {0, 360}, {580, 70}, 40, true, TextRole::OnPanel);
  // The rate is display text. WalletPayout hands the payment client a number of coins, not
  // dollars, so editing this label changes no conversion.
  ui::AddText(panel, "Rate", "100 coins = $1, paid to your Virelle account", {0, 310}, {580, 40},
              22, false, TextRole::Muted);
  ui::AddImage(panel, "CoinIcon", {-90, 250}, {56, 56}, ui::Coin());
  // The "0" is a placeholder until payoutCoinUpdate writes the cached balance when the panel is
  // opened.
  wallet.panels.availableCoins = ui::AddText(panel, "AvailableCoins", "0", {50, 250}, {200, 60}, 34,
                                             true, TextRole::OnPanel, TextAnchor::MiddleLeft)
                                     .Object()
                                     .Handle();
  TextInput& amount = Field(panel, "CoinstoConvert", "Coins to cash out", {0, 160},
                            TextInput::ContentType::IntegerNumber);
  // Replaces the 254 set by Field. Ten characters fit 2147483647, the largest 32-bit int, but also
  // 9999999999, so the limit alone does not keep the amount within range.
  amount.characterLimit = 10;
  wallet.panels.PayoutInfo =
      ui::AddText(panel, "PayoutInfo", "", {0, 85}, {580, 50}, 26, true, TextRole::OnPanel)
          .Object()
          .Handle();
  Field(panel, "PayoutEmail", "Virelle e-mail", {0, 0}, TextInput::ContentType::EmailAddress);
  Field(panel, "PayoutPassword", "Password", {0, -100}, TextInput::ContentType::Password);
  Button& confirm = ui::AddButton(panel, "PayoutButton", "Cash out", {0, -215}, {400, 92},
                                  ButtonStyle::Accent, ui::Coin(), 32);
  OnPress(confirm, wallet, [](CoinPurchase& w) { w.Payout(); });
  Button& close = ui::AddButton(panel, "CloseButton", "Close", {0, -325}, {260, 80},
                                ButtonStyle::Neutral, nullptr, 28);
  OnPress(close, wallet, [](CoinPurchase& w) { w.payoutPannelClose(); });

  // The payout's own busy overlay, over the panel only.
  GameObject& busy = ui::Node(panel, "LoadingScreen", {0, 0}, {660, 900});
  Image& busyGround = busy.AddComponent<Image>();
  busyGround.picture = ui::RoundedFill(660, 900, 28);
  busyGround.color = Color{8, 10, 16, 190};
  // As a raycast target the ground takes presses itself, which keeps them from the fields and
  // buttons it covers while a payout is pending.
  busyGround.raycastTarget = true;
  // WalletPayout::SpinBusyRing finds this node by the name "Spinner"; under another name the ring
  // would not be turned there.
  GameObject& spinner = ui::Node(busy, "Spinner", {0, 40}, {120, 120});
  Image& ring = spinner.AddComponent<Image>();
  ring.picture = ui::SpinnerRing(120);
  spinner.AddComponent<ModeResponse>();
  ui::AddText(busy, "Label", "Please wait\u2026", {0, -80}, {320, 60}, 30, true,
              TextRole::OnBackground);
  busy.SetActive(false);

  // Clearing the field from code raises this event as well as typing does, so payout code that
  // empties the amount must expect OntextValueChange to rewrite the status line and the button.
  wallet.Listen(amount.onValueChanged,
                [&wallet](const std::string&) { wallet.OntextValueChange(); });
  wallet.panels.payoutPannel = veil.Handle();
  wallet.panels.CoinstoConvert = amount.Object().Handle();
  wallet.panels.payoutEmail = panel.Find("PayoutEmail")->Handle();
  wallet.panels.payoutPassword = panel.Find("PayoutPassword")->Handle();
  wallet.panels.PayoutButton = confirm.Object().Handle();
  wallet.panels.LoadingScreen = busy.Handle();
}

}  // namespace

void WalletPanels::SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  // lock() gives null both for a handle that was never set and for one whose object is gone, so
  // one test covers both. The temporary owner also keeps the object alive during the call.
  if (auto p = o.lock())
    p->SetActive(value);
}

// Tries a label first and an input field second, while GetText asks in the opposite order. The two
// match as long as an object carries just one of these components.
void WalletPanels::SetText(const std::weak_ptr<GameObject>& o, const std::string& value) {
  if (auto p = o.lock()) {
    if (auto* t = p->GetComponent<Text>())
      t->text = value;
    else if (auto* input = p->GetComponent<TextInput>())
      input->SetText(value);
  }
}

std::string WalletPanels::GetText(const std::weak_ptr<GameObject>& o) {
  if (auto p = o.lock()) {
    if (auto* input = p->GetComponent<TextInput>())
      return input->GetText();
    if (auto* t = p->GetComponent<Text>())
      return t->text;
  }
  // A missing object reads the same as an empty field, so callers cannot tell the two apart.
  return "";
}

void WalletPanels::SetInteractable(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock()) {
    if (auto* b = p->GetComponent<Button>())
      b->interactable = value;
    // Changes the alpha of the image on the button's own object and leaves its colour alone.
    // Enabling sets full opacity, so a ground designed to be translucent would lose its own alpha
    // here.
    if (auto* image = p->GetComponent<Image>())
      image->color.a = value ? 255 : 110;
  }
}

// Meant for one call per menu: a second call would add another set of panels and point the handles
// at those. The payout panel is built after the website panel it opens over.
void BuildWalletPanels(GameObject& mainMenu, CoinPurchase& wallet) {
  BuildPurchaseForm(mainMenu, wallet);
  BuildPayOnWebsitePanel(mainMenu, wallet);
  BuildPayoutPanel(mainMenu, wallet);
}

}  // namespace quarzel
