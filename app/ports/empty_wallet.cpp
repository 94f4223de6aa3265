/*
 * Stores a new balance in memory before telling listeners, and logs a match record instead of
 * sending it.
 */
#include "app/ports/empty_wallet.h"

#include <cstdio>

namespace quarzel {

void EmptyWallet::addCoins(int total) {
  coins = total;
  coinUpdate.Raise();
}

void EmptyWallet::SendMatchData() {
  std::fprintf(stderr, "quarzel: no cloud wallet; the match record (%s) was not sent\n",
               record.matchWinOrLose.c_str());
}

}  // namespace quarzel
