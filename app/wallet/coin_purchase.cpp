#include "app/wallet/coin_purchase.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "app/app_services.h"
#include "app/preference_manager.h"
#include "app/ui_manager.h"
#include "app/wallet/payout_check.h"
#include "app/wallet/wallet_panels.h"
#include "backend/cloud/backend_manager.h"
#include "backend/cloud/cloud_json.h"
#include "backend/payment/payment_client.h"
#include "backend/payment/payment_results.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/services/device_services.h"

namespace quarzel {
namespace {

constexpr const char* kTransactionPrompt = "Are you sure to make transaction!";
constexpr const char* kTransactionFailed = "Could not make a transaction Try again Later!";
constexpr const char* kSignInFirst = "Sign in again to buy coins";

double ResendPause(double first, int sends) {
  double pause = first;
  for (int i = 1; i < sends; ++i)
    pause *= 2;
  return pause;
}

void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

void SetText(const std::weak_ptr<GameObject>& o, const std::string& value) {
  if (auto p = o.lock()) {
    if (auto* t = p->GetComponent<Text>())
      t->text = value;
    else if (auto* input = p->GetComponent<TextInput>())
      input->SetText(value);
  }
}

std::string GetText(const std::weak_ptr<GameObject>& o) {
  if (auto p = o.lock()) {
    if (auto* input = p->GetComponent<TextInput>())
      return input->GetText();
    if (auto* t = p->GetComponent<Text>())
      return t->text;
  }
  return "";
}

// A button that cannot be pressed also looks it.
void SetInteractable(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock()) {
    if (auto* b = p->GetComponent<Button>())
      b->interactable = value;
    if (auto* image = p->GetComponent<Image>())
      image->color.a = value ? 255 : 110;
  }
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

}  // namespace

template <typename... Args>
std::function<void(Args...)> CoinPurchase::Guard(void (CoinPurchase::*handler)(Args...)) {
  std::weak_ptr<Behaviour> weak = weak_from_this();
  return [weak, handler](Args... args) {
    if (auto self = std::dynamic_pointer_cast<CoinPurchase>(weak.lock()); self && self->owner)
      ((*self).*handler)(std::move(args)...);
  };
}

CoinPurchase::CoinPurchase(AppServices& services, std::unique_ptr<payment::PaymentClient> client,
                           std::string paymentProblem, std::string paymentPageUrl)
    : services(services),
      client(std::move(client)),
      paymentProblem(std::move(paymentProblem)),
      paymentPage(std::move(paymentPageUrl)) {}

CoinPurchase::~CoinPurchase() = default;

CoinPurchase* CoinPurchase::Instance() {
  return SingleInstance<CoinPurchase>::Get();
}

void CoinPurchase::Awake() {
  if (!SingleInstance<CoinPurchase>::Claim(*this))
    return;
  owner = true;
  previousWallet = services.wallet;
  services.wallet = this;
  // Coins bought on the website show up when the player comes back.
  Listen(GetEngine().applicationFocus, [this](bool focused) {
    if (focused && CanFocusWork)
      getCoins();
  });
  Listen(coinUpdate, [this] { payoutCoinUpdate(); });
  if (BackendManager* backend = BackendManager::Instance()) {
    backend->SetWallet(std::shared_ptr<BackendWalletHooks>(shared_from_this(),
                                                           static_cast<BackendWalletHooks*>(this)));
  }
  if (!client)
    Log("purchases and payouts are off: " + paymentProblem);
}

void CoinPurchase::Start() {
  if (!owner)
    return;
  if (BackendManager* backend = BackendManager::Instance()) {
    backend->SetWallet(std::shared_ptr<BackendWalletHooks>(shared_from_this(),
                                                           static_cast<BackendWalletHooks*>(this)));
  }
  UIManager* ui = UIManager::Instance();
  GameObject* menu = ui != nullptr ? ui->Screen(GameScreens::MainScreen) : nullptr;
  if (menu == nullptr) {
    Log("no main menu to put the wallet panels on");
    return;
  }
  BuildPanels(*menu);
  payoutCoinUpdate();
}

void CoinPurchase::Update() {
  // The payout's busy ring turns on real time, like the shell's busy overlay.
  if (auto busy = LoadingScreen.lock(); busy && busy->ActiveInHierarchy()) {
    if (GameObject* spinner = busy->Find("Spinner"))
      spinner->transform.localRotation -=
          static_cast<float>(GetEngine().UnscaledDeltaTime() * 300.0);
  }
}

void CoinPurchase::OnDestroy() {
  if (!owner)
    return;
  owner = false;
  if (services.wallet == this)
    services.wallet = previousWallet;
  // Stops the payment thread before the engine's queue it posts to goes away.
  client.reset();
}

void CoinPurchase::Log(const std::string& line) const {
  std::fprintf(stderr, "quarzel: wallet: %s\n", line.c_str());
}

std::string CoinPurchase::SignedInUid() const {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr || backend->auth == nullptr)
    return "";
  return backend->auth->CurrentUserId();
}

// --- Cloud sync -------------------------------------------------------------------------

void CoinPurchase::RefreshCloudValues() {
  getCoins();
  getMasterWins();
  getMasterLose();
  getMaxEntryFeelimit();
  getTotalEarnedCoins();
}

void CoinPurchase::getCoins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetCoins(SignedInUid(), Guard(&CoinPurchase::OnGetCoinsComplete));
}

void CoinPurchase::getTotalEarnedCoins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetTotalEarnedCoins(SignedInUid(),
                                 Guard(&CoinPurchase::OnGetTotalEarnedCoinsComplete));
}

void CoinPurchase::getMasterWins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetTotalMasterWins(SignedInUid(), Guard(&CoinPurchase::OnGetTotalMasterWinsComplete));
}

void CoinPurchase::getMasterLose() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetTotalMasterLose(SignedInUid(), Guard(&CoinPurchase::OnGetTotalMasterLoseComplete));
}

void CoinPurchase::getMaxEntryFeelimit() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetMaxMasterLimit(Guard(&CoinPurchase::OnGetMasterEntryFeeComplete));
}

void CoinPurchase::OnGetCoinsComplete(std::int32_t value, CoinResult result) {
  if (result != CoinResult::Successfull)
    return;
  coins = value;
  coinUpdate.Raise();
}

void CoinPurchase::OnGetMasterEntryFeeComplete(std::int32_t value, CoinResult result) {
  if (result == CoinResult::Successfull)
    maxEntryFee = value;
}

void CoinPurchase::TakeRetriedRead(RetriedRead& read, std::int32_t value, CoinResult result) {
  if (result == CoinResult::Successfull) {
    *read.cached = value;
    read.retries = 0;
  } else if (++read.retries < kMaxReadRetries) {
    (this->*read.readAgain)();
  } else {
    read.retries = 0;
    Log(std::string(read.what) + " could not be read after " + std::to_string(kMaxReadRetries) +
        " tries");
  }
}

void CoinPurchase::OnGetTotalEarnedCoinsComplete(std::int32_t value, CoinResult result) {
  TakeRetriedRead(earnedRead, value, result);
}

void CoinPurchase::OnGetTotalMasterWinsComplete(std::int32_t value, CoinResult result) {
  TakeRetriedRead(winsRead, value, result);
}

void CoinPurchase::OnGetTotalMasterLoseComplete(std::int32_t value, CoinResult result) {
  TakeRetriedRead(loseRead, value, result);
}

void CoinPurchase::addCoins(int total) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    Log("no cloud client; the balance was not stored");
    return;
  }
  backend->UpdateTotalCoinsCouroutine(total, Guard(&CoinPurchase::OnUpdateCoinsComplete));
}

void CoinPurchase::OnUpdateCoinsComplete(UpdateData result) {
  // A failed write keeps the cached balance; only a read changes it.
  if (result == UpdateData::Successfull)
    getCoins();
}

void CoinPurchase::setMasterWins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->UpdateTotalMasterWins(masterWinCount + 1,
                                   Guard(&CoinPurchase::OnUpdateMasterWinsComplete));
}

void CoinPurchase::setMasterLose() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->UpdateTotalMasterLose(masterLoseCount + 1,
                                   Guard(&CoinPurchase::OnUpdateMasterLoseComplete));
}

void CoinPurchase::OnUpdateMasterWinsComplete(UpdateData result) {
  if (result == UpdateData::Successfull)
    getMasterWins();
}

void CoinPurchase::OnUpdateMasterLoseComplete(UpdateData result) {
  if (result == UpdateData::Successfull)
    getMasterLose();
}

void CoinPurchase::StoreSettledBalance(int total, int tries) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    ++settledBalancesLost;
    Log("no cloud client; the balance " + std::to_string(total) +
        " after a payment was not stored");
    return;
  }
  std::weak_ptr<Behaviour> weak = weak_from_this();
  backend->UpdateTotalCoinsCouroutine(total, [weak, total, tries](UpdateData result) {
    auto self = std::dynamic_pointer_cast<CoinPurchase>(weak.lock());
    if (!self || !self->owner)
      return;
    if (result == UpdateData::Successfull) {
      self->getCoins();
      return;
    }
    CoinPurchase* wallet = self.get();
    if (!wallet->ResendLater(
            tries, [wallet, total](int next) { wallet->StoreSettledBalance(total, next); })) {
      ++wallet->settledBalancesLost;
      wallet->Log("the balance " + std::to_string(total) +
                  " after a payment could not be stored after " + std::to_string(tries) + " tries");
    }
  });
}

bool CoinPurchase::ResendLater(int sends, std::function<void(int next)> again) {
  if (sends >= kMaxMatchSends)
    return false;
  // Real time: a paused match must not hold the record back.
  auto resend = [](std::function<void(int)> call, int next, double wait) -> Routine {
    co_await WaitForSecondsRealtime(wait);
    call(next);
  };
  StartRoutine(resend(std::move(again), sends + 1, ResendPause(kFirstResendPause, sends)));
  return true;
}

// --- Match record -----------------------------------------------------------------------

void CoinPurchase::CreateNewMatch() {
  hasMatch = true;
  current = MatchRecord{};
  coinsBefore = coins;
  time = LocalDateTime();
}

std::optional<MatchData> CoinPurchase::matchData() const {
  if (!hasMatch)
    return std::nullopt;
  MatchData data;
  data.coinsBefore = coinsBefore;
  data.coinsAfter = current.coinsAfter;
  data.matchWinOrLose = current.matchWinOrLose;
  data.playWithBotorPlayer = current.playWithBotorPlayer;
  data.entryFee = current.entryFee;
  data.time = time;
  return data;
}

void CoinPurchase::SendMatchData() {
  const std::optional<MatchData> data = matchData();
  if (!data) {
    Log("no stake match has been opened; there is no match record to send");
    return;
  }
  // The text is fixed now: a resend stores this match even after a new one has opened.
  SendMatchJson(MatchDataToJson(*data), 1);
}

void CoinPurchase::SendMatchJson(std::string json, int sends) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    ++matchRecordsLost;
    Log("no cloud client; the match record was not stored");
    return;
  }
  std::weak_ptr<Behaviour> weak = weak_from_this();
  backend->UpdateMatches(json, [weak, json, sends](UpdateData result) {
    if (auto self = std::dynamic_pointer_cast<CoinPurchase>(weak.lock()); self && self->owner)
      self->OnUpdateMatchUpdateComplete(json, sends, result);
  });
}

void CoinPurchase::OnUpdateMatchUpdateComplete(std::string json, int sends, UpdateData result) {
  if (result == UpdateData::Successfull)
    return;
  if (!ResendLater(sends,
                   [this, json = std::move(json)](int next) { SendMatchJson(json, next); })) {
    ++matchRecordsLost;
    Log("the match record could not be stored after " + std::to_string(sends) + " tries");
  }
}

// --- Panels -------------------------------------------------------------------------------

void CoinPurchase::BuildPanels(GameObject& mainMenu) {
  BuildWalletPanels(mainMenu, *this);
}

void CoinPurchase::OpenPurchase(int amount, int coinsToBuy) {
  purchaseAmount = amount;
  purchaseCoins = coinsToBuy;
  SetActive(backgroundImage, true);
  SetActive(contents, true);
  SetInteractable(transactionBtn, !purchaseRunning);
  SetText(email, PreferenceManager::GetString(keys::kPaymentEmail, ""));
  if (!purchaseRunning)
    SetText(message, kTransactionPrompt);
  SetText(purchaseTitle,
          "Buy " + std::to_string(coinsToBuy) + " coins for $" + std::to_string(amount));
}

void CoinPurchase::Close() {
  SetActive(contents, false);
  SetActive(backgroundImage, false);
  SetText(password, "");
}

void CoinPurchase::MakeTransaction() {
  if (purchaseRunning)
    return;
  // Money taken for coins that cannot be stored would be lost: no cloud player, no sale.
  if (SignedInUid().empty()) {
    SetText(message, kSignInFirst);
    return;
  }
  purchaseRunning = true;
  chargedCoins = purchaseCoins;
  SetInteractable(transactionBtn, false);
  if (UIManager* ui = UIManager::Instance())
    ui->ActivateScreen(GameScreens::LoadingScreen);
  SetActive(contents, false);
  if (!client) {
    Log("purchase not sent: " + paymentProblem);
    OnPurchaseDone(payment::PurchaseResult::PayFailed);
    return;
  }
  client->Purchase(GetText(email), GetText(password), purchaseAmount,
                   Guard(&CoinPurchase::OnPurchaseDone));
}

void CoinPurchase::OnPurchaseDone(payment::PurchaseResult result) {
  if (UIManager* ui = UIManager::Instance())
    ui->DeactivateScreen(GameScreens::LoadingScreen);
  if (result != payment::PurchaseResult::Purchased) {
    purchaseRunning = false;
    SetActive(contents, true);
    SetInteractable(transactionBtn, true);
    SetText(message, std::string(payment::PurchaseMessage(result)));
    return;
  }
  SetText(message, std::string(payment::PurchaseMessage(result)));
  PreferenceManager::SetString(keys::kPaymentEmail, GetText(email));
  StoreSettledBalance(coins + chargedCoins, 1);
  std::weak_ptr<Behaviour> weak = weak_from_this();
  Invoke("FinishPurchase", kResultPause, [weak] {
    auto self = std::dynamic_pointer_cast<CoinPurchase>(weak.lock());
    if (!self)
      return;
    self->purchaseRunning = false;
    SetInteractable(self->transactionBtn, true);
    SetText(self->message, kTransactionPrompt);
    self->Close();
  });
}

void CoinPurchase::OpenForTransaction() {
  SetText(info, "");
  const std::string uid = SignedInUid();
  SetText(userID, uid.empty() ? "Sign in to get your player id" : uid);
  SetActive(TransactionScreen, true);
}

void CoinPurchase::TransactionScreenClose() {
  SetActive(TransactionScreen, false);
}

void CoinPurchase::CopyText() {
  const std::string uid = SignedInUid();
  if (uid.empty() || uid != GetText(userID)) {
    SetText(info, "Sign in first");
    return;
  }
  if (services.device != nullptr)
    services.device->SetClipboardText(uid);
  SetText(info, "Copied");
}

void CoinPurchase::MakeTranscationusingURL() {
  if (services.device == nullptr || !services.device->OpenUrl(paymentPage))
    SetText(info, "Could not open a browser");
}

void CoinPurchase::payoutPannelActivate() {
  SetActive(payoutPannel, true);
  SetText(CoinstoConvert, "");
  SetText(PayoutInfo, "");
  SetInteractable(PayoutButton, false);
  SetActive(LoadingScreen, payoutRunning);
  payoutCoinUpdate();
}

void CoinPurchase::payoutPannelClose() {
  SetActive(payoutPannel, false);
  SetText(payoutPassword, "");
}

void CoinPurchase::payoutCoinUpdate() {
  SetText(availableCoins, std::to_string(coins));
}

void CoinPurchase::OntextValueChange() {
  const PayoutCheck check = CheckPayoutInput(GetText(CoinstoConvert), coins);
  SetText(PayoutInfo, check.message);
  SetInteractable(PayoutButton, check.enabled && !payoutRunning);
}

void CoinPurchase::Payout() {
  if (payoutRunning)
    return;
  const PayoutCheck check = CheckPayoutInput(GetText(CoinstoConvert), coins);
  if (!check.enabled) {
    SetText(PayoutInfo, check.message);
    SetInteractable(PayoutButton, false);
    return;
  }
  // Without a cloud player the coins could not be taken off after the money is paid.
  if (SignedInUid().empty()) {
    SetText(PayoutInfo, "Sign in again to cash out");
    return;
  }
  payoutRunning = true;
  SetInteractable(PayoutButton, false);
  SetActive(LoadingScreen, true);
  if (!client) {
    Log("payout not sent: " + paymentProblem);
    OnPayoutDone(check.coins, payment::PayoutResult::NotConfirmed);
    return;
  }
  std::weak_ptr<Behaviour> weak = weak_from_this();
  const int n = check.coins;
  client->Payout(GetText(payoutEmail), GetText(payoutPassword), n,
                 [weak, n](payment::PayoutResult result) {
                   auto self = std::dynamic_pointer_cast<CoinPurchase>(weak.lock());
                   if (self && self->owner)
                     self->OnPayoutDone(n, result);
                 });
}

void CoinPurchase::OnPayoutDone(int coinsPaid, payment::PayoutResult result) {
  SetActive(LoadingScreen, false);
  if (result != payment::PayoutResult::Paid) {
    payoutRunning = false;
    SetText(PayoutInfo, result == payment::PayoutResult::RequestFailed
                            ? std::string(payment::PayoutMessage(result))
                            : std::string(kTransactionFailed));
    // The player may simply try again with the same amount.
    SetInteractable(PayoutButton, CheckPayoutInput(GetText(CoinstoConvert), coins).enabled);
    return;
  }
  SetText(PayoutInfo, std::string(payment::PayoutMessage(result)));
  StoreSettledBalance(coins - coinsPaid, 1);
  SetInteractable(PayoutButton, false);
  std::weak_ptr<Behaviour> weak = weak_from_this();
  Invoke("FinishPayout", kResultPause, [weak] {
    auto self = std::dynamic_pointer_cast<CoinPurchase>(weak.lock());
    if (!self)
      return;
    self->payoutRunning = false;
    SetText(self->CoinstoConvert, "");
    SetInteractable(self->PayoutButton, false);
  });
}

void CoinPurchase::OpenCHat() {
  if (CHat.expired()) {
    Log("there is no chat window in this build");
    return;
  }
  SetActive(CHat, true);
}

}  // namespace quarzel
