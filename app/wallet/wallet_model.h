#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ports/match_record.h"
#include "backend/cloud/backend_wallet_hooks.h"
#include "backend/cloud/cloud_records.h"
#include "backend/cloud/cloud_results.h"
#include "platform/engine/event.h"

namespace quarzel {

class Behaviour;

// The signed-in player's coin values as last read from the cloud, kept in step through
// BackendManager, and the record of the current stake match. Completions count only
// between Open and Close.
class WalletModel : public BackendWalletHooks {
 public:
  // Re-reads after an Error ("read again at once") stop after this many tries in a row.
  static constexpr int kMaxReadRetries = 5;
  // A write whose money has moved (a match record, a settled balance) is sent again up to
  // this many times in all, waiting kFirstResendPause seconds before the first resend and
  // twice as long before each next one.
  static constexpr int kMaxMatchSends = 5;
  static constexpr double kFirstResendPause = 1.0;

  // `host` runs the resend pauses; `balanceRead` is raised after each successful balance
  // read.
  WalletModel(Behaviour& host, Event<>& balanceRead);
  void Open();
  void Close();
  // Empty once closed: completions holding it are dropped.
  std::weak_ptr<const void> Lifetime() const { return alive; }

  static void Log(const std::string& line);
  static std::string SignedInUid();

  int Coins() const { return coins; }
  int MaxEntryFee() const { return maxEntryFee; }
  int TotalEarnedCoins() const { return totalEarnedCoins; }
  // An online prize the cloud has added to the stored total.
  void AddTotalEarnedCoins(int prize) { totalEarnedCoins += prize; }
  int masterWins() const { return masterWinCount; }
  int masterLose() const { return masterLoseCount; }
  bool canFocusWork() const { return CanFocusWork; }
  int MatchRecordsLost() const { return matchRecordsLost; }
  int SettledBalancesLost() const { return settledBalancesLost; }

  // BackendWalletHooks.
  void EnableFocusRefresh() override { CanFocusWork = true; }
  void RefreshCloudValues() override;

  void getCoins();
  void getTotalEarnedCoins();
  void getMasterWins();
  void getMasterLose();
  void getMaxEntryFeelimit();
  void addCoins(int total);
  void setMasterWins();
  void setMasterLose();
  // The balance after money has moved on the platform: sent again on failure (bounded like
  // the match record), since the payment itself cannot be taken back.
  void StoreSettledBalance(int total, int tries = 1);

  void CreateNewMatch();
  MatchRecord& CurrentMatch() { return current; }
  // The record of the current stake match; none before the first CreateNewMatch.
  std::optional<MatchData> matchData() const;
  void SendMatchData();

 private:
  // A cached value whose Error answer is read again at once, at most kMaxReadRetries
  // times in a row.
  struct RetriedRead {
    int* cached;
    void (WalletModel::*readAgain)();
    const char* what;
    int retries = 0;
  };

  void OnGetCoinsComplete(std::int32_t value, CoinResult result);
  void OnGetTotalEarnedCoinsComplete(std::int32_t value, CoinResult result);
  void OnGetTotalMasterWinsComplete(std::int32_t value, CoinResult result);
  void OnGetTotalMasterLoseComplete(std::int32_t value, CoinResult result);
  void OnGetMasterEntryFeeComplete(std::int32_t value, CoinResult result);
  void OnUpdateCoinsComplete(UpdateData result);
  void OnUpdateMasterWinsComplete(UpdateData result);
  void OnUpdateMasterLoseComplete(UpdateData result);
  void OnUpdateMatchUpdateComplete(std::string json, int sends, UpdateData result);
  void TakeRetriedRead(RetriedRead& read, std::int32_t value, CoinResult result);
  void SendMatchJson(const std::string& json, int sends);
  // Calls `again` with the next send's number after the pause due before it, unless
  // `sends` writes were already made (false then: the caller gives up).
  bool ResendLater(int sends, std::function<void(int next)> again);
  // A completion that runs only while the model is open.
  template <typename... Args>
  std::function<void(Args...)> Guard(std::function<void(Args...)> handler) const;
  template <typename... Args>
  std::function<void(Args...)> Guard(void (WalletModel::*handler)(Args...));

  Behaviour& host;
  Event<>& balanceRead;
  std::shared_ptr<bool> alive;

  int coins = 0;
  int totalEarnedCoins = 0;
  int masterWinCount = 0;
  int masterLoseCount = 0;
  int maxEntryFee = 0;
  bool CanFocusWork = false;
  RetriedRead earnedRead{&totalEarnedCoins, &WalletModel::getTotalEarnedCoins, "earned coins"};
  RetriedRead winsRead{&masterWinCount, &WalletModel::getMasterWins, "master wins"};
  RetriedRead loseRead{&masterLoseCount, &WalletModel::getMasterLose, "master losses"};
  int matchRecordsLost = 0;
  int settledBalancesLost = 0;

  bool hasMatch = false;
  MatchRecord current;
  std::int32_t coinsBefore = 0;
  std::string time;
};

}  // namespace quarzel
