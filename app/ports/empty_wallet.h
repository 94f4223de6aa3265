#pragma once

#include <string>

#include "app/ports/wallet_port.h"

namespace quarzel {

// The wallet while no cloud wallet is wired in: no coins and no stake allowed, so every
// master fee is refused; match records are kept here and never reported as sent.
class EmptyWallet : public WalletPort {
 public:
  int Coins() const override { return coins; }
  int MaxEntryFee() const override { return 0; }
  int TotalEarnedCoins() const override { return totalEarnedCoins; }
  void AddTotalEarnedCoins(int prize) override { totalEarnedCoins += prize; }
  void addCoins(int total) override;
  void CreateNewMatch() override { record = MatchRecord{}; }
  MatchRecord& CurrentMatch() override { return record; }
  void SendMatchData() override;
  void setMasterWins() override {}
  void setMasterLose() override {}
  void RefreshCloudValues() override {}
  void OpenForTransaction() override {}
  void OpenCHat() override {}

 private:
  int coins = 0;
  int totalEarnedCoins = 0;
  MatchRecord record;
};

}  // namespace quarzel
