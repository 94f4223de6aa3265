#pragma once

#include <functional>

namespace quarzel {

// Result of a cloud operation; the numbers are part of the stored format.
enum class CloudResult { Error = 0, Successfull = 1 };

// The statistics writes of the match screens (games played, wins, and the coins won
// online over time): absolute totals, one completion each.
class CloudStatsPort {
 public:
  using Completion = std::function<void(CloudResult)>;
  virtual ~CloudStatsPort() = default;
  virtual void UpdateTotalGamesPlayed(int total, Completion done) = 0;
  virtual void UpdateWins(int total, Completion done) = 0;
  virtual void UpdateTotalEarnedCoins(int total, Completion done) = 0;
};

// While no back end is wired in, every write fails.
class NoCloudStats : public CloudStatsPort {
 public:
  void UpdateTotalGamesPlayed(int, Completion done) override { done(CloudResult::Error); }
  void UpdateWins(int, Completion done) override { done(CloudResult::Error); }
  void UpdateTotalEarnedCoins(int, Completion done) override { done(CloudResult::Error); }
};

}  // namespace quarzel
