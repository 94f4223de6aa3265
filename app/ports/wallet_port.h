#pragma once

#include "app/ports/match_record.h"
#include "platform/engine/event.h"

namespace quarzel {

// The coin wallet as the menus and match screens use it.
class WalletPort {
 public:
  virtual ~WalletPort() = default;
  // The cached coin balance every entry-fee check reads.
  virtual int Coins() const = 0;
  virtual int MaxEntryFee() const = 0;
  // The cached total of coins won online over time, and a prize added to it once the
  // cloud has stored the new total.
  virtual int TotalEarnedCoins() const = 0;
  virtual void AddTotalEarnedCoins(int prize) = 0;
  // Stores a new absolute balance.
  virtual void addCoins(int total) = 0;
  virtual void CreateNewMatch() = 0;
  virtual MatchRecord& CurrentMatch() = 0;
  virtual void SendMatchData() = 0;
  virtual void setMasterWins() = 0;
  virtual void setMasterLose() = 0;
  // Starts the reads of balance, master wins, master losses, fee limit and earned coins.
  virtual void RefreshCloudValues() = 0;
  // The pay-on-the-website panel and the chat window.
  virtual void OpenForTransaction() = 0;
  virtual void OpenCHat() = 0;

  Event<> coinUpdate;
};

}  // namespace quarzel
