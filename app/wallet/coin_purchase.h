#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ports/wallet_port.h"
#include "backend/cloud/backend_wallet_hooks.h"
#include "backend/cloud/cloud_records.h"
#include "backend/cloud/cloud_results.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"

namespace quarzel {

namespace payment {
class PaymentClient;
enum class PurchaseResult;
enum class PayoutResult;
}  // namespace payment

class BackendManager;
class GameObject;
class UIManager;
struct AppServices;

// The coin wallet, one per run: caches the signed-in player's balance and master-mode
// values, keeps them in step with the cloud through BackendManager, sells coin packages and
// pays coins out through the payment platform, and keeps and stores the current stake-match
// record. Its panels live on the main menu. While it lives it is the AppServices wallet.
class CoinPurchase : public Behaviour, public WalletPort, public BackendWalletHooks {
 public:
  // Re-reads after an Error ("read again at once") stop after this many tries in a row.
  static constexpr int kMaxReadRetries = 5;
  // A match record whose write fails is sent again up to this many times in all, waiting
  // kFirstResendPause seconds before the first resend and twice as long before each next one.
  static constexpr int kMaxMatchSends = 5;
  static constexpr double kFirstResendPause = 1.0;
  // The purchase and payout results stay on screen this long before the panels reset.
  static constexpr double kResultPause = 2.0;

  // `client` may be null (no usable payment settings; `paymentProblem` says why): purchases
  // and payouts then fail with their failure texts. `paymentPageUrl` is the website's page.
  CoinPurchase(AppServices& services, std::unique_ptr<payment::PaymentClient> client,
               std::string paymentProblem, std::string paymentPageUrl);
  ~CoinPurchase() override;

  static CoinPurchase* Instance();

  // WalletPort.
  int Coins() const override { return coins; }
  int MaxEntryFee() const override { return maxEntryFee; }
  void addCoins(int total) override;
  void CreateNewMatch() override;
  MatchRecord& CurrentMatch() override { return current; }
  void SendMatchData() override;
  void setMasterWins() override;
  void setMasterLose() override;
  void RefreshCloudValues() override;
  void OpenForTransaction() override;
  void OpenCHat() override;

  // BackendWalletHooks.
  void EnableFocusRefresh() override { CanFocusWork = true; }

  // The cloud sync reads.
  void getCoins();
  void getTotalEarnedCoins();
  void getMasterWins();
  void getMasterLose();
  void getMaxEntryFeelimit();

  // The record of the current stake match; none before the first CreateNewMatch.
  std::optional<MatchData> matchData() const;

  // Panels.
  void OpenPurchase(int amount, int coinsToBuy);
  void Close();
  void MakeTransaction();
  void CopyText();
  void MakeTranscationusingURL();
  void payoutPannelActivate();
  void payoutPannelClose();
  void TransactionScreenClose();
  void OntextValueChange();
  void Payout();

  // Cached cloud values; 0 until the first reads return.
  int TotalEarnedCoins() const { return totalEarnedCoins; }
  int masterWins() const { return masterWinCount; }
  int masterLose() const { return masterLoseCount; }
  bool canFocusWork() const { return CanFocusWork; }
  int amountToPurchase() const { return purchaseAmount; }
  int coinPurchased() const { return purchaseCoins; }
  const std::string& PaymentPageUrl() const { return paymentPage; }
  // Match records given up on after kMaxMatchSends failed writes in this run.
  int MatchRecordsLost() const { return matchRecordsLost; }
  // Balances of completed purchases or payouts that could not be stored, likewise.
  int SettledBalancesLost() const { return settledBalancesLost; }

  // Panel objects (built by BuildPanels under the main menu).
  std::weak_ptr<GameObject> CHat;
  std::weak_ptr<GameObject> LoadingScreen;
  std::weak_ptr<GameObject> email;
  std::weak_ptr<GameObject> password;
  std::weak_ptr<GameObject> message;
  std::weak_ptr<GameObject> transactionBtn;
  std::weak_ptr<GameObject> contents;
  std::weak_ptr<GameObject> backgroundImage;
  std::weak_ptr<GameObject> payoutPannel;
  std::weak_ptr<GameObject> availableCoins;
  std::weak_ptr<GameObject> CoinstoConvert;
  std::weak_ptr<GameObject> PayoutInfo;
  std::weak_ptr<GameObject> PayoutButton;
  std::weak_ptr<GameObject> payoutEmail;
  std::weak_ptr<GameObject> payoutPassword;
  std::weak_ptr<GameObject> userID;
  std::weak_ptr<GameObject> TransactionScreen;
  std::weak_ptr<GameObject> info;
  std::weak_ptr<GameObject> purchaseTitle;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnGetCoinsComplete(std::int32_t value, CoinResult result);
  void OnGetTotalEarnedCoinsComplete(std::int32_t value, CoinResult result);
  void OnGetTotalMasterWinsComplete(std::int32_t value, CoinResult result);
  void OnGetTotalMasterLoseComplete(std::int32_t value, CoinResult result);
  void OnGetMasterEntryFeeComplete(std::int32_t value, CoinResult result);
  void OnUpdateCoinsComplete(UpdateData result);
  void OnUpdateMasterWinsComplete(UpdateData result);
  void OnUpdateMasterLoseComplete(UpdateData result);
  void OnUpdateMatchUpdateComplete(std::string json, int sends, UpdateData result);
  void payoutCoinUpdate();

  // A cached value whose Error answer is read again at once, at most kMaxReadRetries
  // times in a row.
  struct RetriedRead {
    int* cached;
    void (CoinPurchase::*readAgain)();
    const char* what;
    int retries = 0;
  };
  void TakeRetriedRead(RetriedRead& read, std::int32_t value, CoinResult result);

  void SendMatchJson(std::string json, int sends);
  // The balance after money has moved on the platform: sent again on failure (bounded like
  // the match record), since the payment itself cannot be taken back.
  void StoreSettledBalance(int total, int tries);
  // Calls `again` with the next send's number after the pause due before it, unless
  // `sends` writes were already made (false then: the caller gives up).
  bool ResendLater(int sends, std::function<void(int next)> again);
  void OnPurchaseDone(payment::PurchaseResult result);
  void OnPayoutDone(int coinsPaid, payment::PayoutResult result);
  // Builds the purchase form, the pay-on-the-website panel and the payout panel.
  void BuildPanels(GameObject& mainMenu);
  void Log(const std::string& line) const;
  std::string SignedInUid() const;
  // A completion that runs only while this wallet lives.
  template <typename... Args>
  std::function<void(Args...)> Guard(void (CoinPurchase::*handler)(Args...));

  AppServices& services;
  std::unique_ptr<payment::PaymentClient> client;
  std::string paymentProblem;
  std::string paymentPage;
  WalletPort* previousWallet = nullptr;
  bool owner = false;

  int coins = 0;
  int totalEarnedCoins = 0;
  int masterWinCount = 0;
  int masterLoseCount = 0;
  int maxEntryFee = 0;
  bool CanFocusWork = false;
  int purchaseAmount = 0;
  int purchaseCoins = 0;
  // The coins of the purchase under way, fixed when it starts.
  int chargedCoins = 0;
  bool purchaseRunning = false;
  bool payoutRunning = false;
  RetriedRead earnedRead{&totalEarnedCoins, &CoinPurchase::getTotalEarnedCoins, "earned coins"};
  RetriedRead winsRead{&masterWinCount, &CoinPurchase::getMasterWins, "master wins"};
  RetriedRead loseRead{&masterLoseCount, &CoinPurchase::getMasterLose, "master losses"};
  int matchRecordsLost = 0;
  int settledBalancesLost = 0;

  bool hasMatch = false;
  MatchRecord current;
  std::int32_t coinsBefore = 0;
  std::string time;
};

}  // namespace quarzel
