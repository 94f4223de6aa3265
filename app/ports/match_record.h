#pragma once

#include <string>

namespace quarzel {

// The fields of the wallet's current stake-match record that the shell fills.
struct MatchRecord {
  int entryFee = 0;
  std::string playWithBotorPlayer;
  std::string matchWinOrLose;  // "Win", "Lose" or "Leave"
  int coinsAfter = 0;
};

}  // namespace quarzel
