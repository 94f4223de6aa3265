#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/ports/wallet_port.h"
#include "app/wallet/wallet_model.h"
#include "app/wallet/wallet_panels.h"
#include "app/wallet/wallet_payout.h"
#include "app/wallet/wallet_purchase.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

namespace payment {
class PaymentClient;
}  // namespace payment

struct AppServices;

// The coin wallet, one per run: the signed-in player's cached coin values kept in step
// with the cloud and the current stake-match record (WalletModel), coin purchases
// (WalletPurchase) and payouts (WalletPayout) through the payment platform, on panels
// under the main menu (WalletPanels). While it lives it is the AppServices wallet and
// BackendManager's wallet hooks.
class CoinPurchase : public Behaviour, public WalletPort {
 public:
  static constexpr int kMaxReadRetries = WalletModel::kMaxReadRetries;
  static constexpr int kMaxMatchSends = WalletModel::kMaxMatchSends;
  static constexpr double kFirstResendPause = WalletModel::kFirstResendPause;
  static constexpr double kResultPause = WalletPurchase::kResultPause;

  // `client` may be null (no usable payment settings; `paymentProblem` says why): purchases
  // and payouts then fail with their failure texts. `paymentPageUrl` is the website's page.
  CoinPurchase(AppServices& services, std::unique_ptr<payment::PaymentClient> client,
               std::string paymentProblem, std::string paymentPageUrl);
  ~CoinPurchase() override;

  static CoinPurchase* Instance();

  // WalletPort.
  int Coins() const override { return model.Coins(); }
  int MaxEntryFee() const override { return model.MaxEntryFee(); }
  int TotalEarnedCoins() const override { return model.TotalEarnedCoins(); }
  void AddTotalEarnedCoins(int prize) override { model.AddTotalEarnedCoins(prize); }
  void addCoins(int total) override { model.addCoins(total); }
  void CreateNewMatch() override { model.CreateNewMatch(); }
  MatchRecord& CurrentMatch() override { return model.CurrentMatch(); }
  void SendMatchData() override { model.SendMatchData(); }
  void setMasterWins() override { model.setMasterWins(); }
  void setMasterLose() override { model.setMasterLose(); }
  void RefreshCloudValues() override { model.RefreshCloudValues(); }
  void OpenForTransaction() override { purchase.OpenForTransaction(); }
  void OpenCHat() override;

  // The cloud sync reads.
  void getCoins() { model.getCoins(); }
  void getTotalEarnedCoins() { model.getTotalEarnedCoins(); }
  void getMasterWins() { model.getMasterWins(); }
  void getMasterLose() { model.getMasterLose(); }
  void getMaxEntryFeelimit() { model.getMaxEntryFeelimit(); }
  std::optional<MatchData> matchData() const { return model.matchData(); }

  // Panels.
  void OpenPurchase(int amount, int coinsToBuy) { purchase.OpenPurchase(amount, coinsToBuy); }
  void Close() { purchase.Close(); }
  void MakeTransaction() { purchase.MakeTransaction(); }
  void CopyText() { purchase.CopyText(); }
  void MakeTranscationusingURL() { purchase.MakeTranscationusingURL(); }
  void TransactionScreenClose() { purchase.TransactionScreenClose(); }
  void payoutPannelActivate() { payout.payoutPannelActivate(); }
  void payoutPannelClose() { payout.payoutPannelClose(); }
  void OntextValueChange() { payout.OntextValueChange(); }
  void Payout() { payout.Payout(); }

  // Cached cloud values; 0 until the first reads return.
  int masterWins() const { return model.masterWins(); }
  int masterLose() const { return model.masterLose(); }
  bool canFocusWork() const { return model.canFocusWork(); }
  int amountToPurchase() const { return purchase.amountToPurchase(); }
  int coinPurchased() const { return purchase.coinPurchased(); }
  const std::string& PaymentPageUrl() const { return purchase.PaymentPageUrl(); }
  // Match records given up on after kMaxMatchSends failed writes in this run.
  int MatchRecordsLost() const { return model.MatchRecordsLost(); }
  // Balances of completed purchases or payouts that could not be stored, likewise.
  int SettledBalancesLost() const { return model.SettledBalancesLost(); }

  // Panel objects (built under the main menu when the wallet starts).
  WalletPanels panels;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  // Frames are needed only to turn the busy ring.
  bool NeedsFrames() const override { return payout.BusyShown(); }
  void OnDestroy() override;

 private:
  void RegisterWithBackend();

  AppServices& services;
  std::unique_ptr<payment::PaymentClient> client;
  std::string paymentProblem;
  WalletPort* previousWallet = nullptr;
  bool owner = false;
  WalletModel model;
  WalletPurchase purchase;
  WalletPayout payout;
};

}  // namespace quarzel
