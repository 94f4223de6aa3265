#pragma once

#include <functional>

namespace quarzel {

// Result of a cloud operation; the numbers are part of the stored format.
enum class CloudResult { Error = 0, Successfull = 1 };

// The two statistics writes of the match screens: absolute totals, one completion each.
class CloudStatsPort {
 public:
  using Completion = std::function<void(CloudResult)>;
  virtual ~CloudStatsPort() = default;
  virtual void UpdateTotalGamesPlayed(int total, Completion done) = 0;
  virtual void UpdateWins(int total, Completion done) = 0;
};

// While no back end is wired in, every write fails.
class NoCloudStats : public CloudStatsPort {
 public:
  void UpdateTotalGamesPlayed(int, Completion done) override { done(CloudResult::Error); }
  void UpdateWins(int, Completion done) override { done(CloudResult::Error); }
};

}  // namespace quarzel
