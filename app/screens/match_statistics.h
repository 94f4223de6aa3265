#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/ports/cloud_stats_port.h"

namespace quarzel {

class Behaviour;
struct AppServices;

// The cloud writes of the match screens: games played and wins (counted on the device
// first, then the stored count sent) and any other absolute total. An error answer sends
// again from the frame loop, each time with the value stored at that moment, up to
// kMaxAttempts sends in all; then the write is given up and logged.
class MatchStatistics {
 public:
  static constexpr int kMaxAttempts = 5;
  // One send: reads the value to send now and calls the port with `done`.
  using Write = std::function<void(CloudStatsPort& cloud, CloudStatsPort::Completion done)>;

  // `owner` holds this object; its lifetime ends every pending resend.
  MatchStatistics(Behaviour& owner, std::function<AppServices&()> services);

  // Steps 1 to 3: stored count plus 1, then sent.
  void UpdateGamesPlayed();
  // The win counted on the device (step 1) and sent (steps 2 and 3), apart so that a
  // screen can settle in between.
  void CountWin();
  void SendWins();
  // `what` names the value in the log; `succeeded` runs after the send that succeeded,
  // `givenUp` once the last allowed send failed.
  void Send(const std::string& what, Write write, std::function<void()> succeeded = {},
            std::function<void()> givenUp = {});

  // Writes given up on in this screen's life.
  int SendsGivenUp() const { return sendsGivenUp; }

 private:
  struct Job {
    std::string what;
    Write write;
    std::function<void()> succeeded;
    std::function<void()> givenUp;
  };
  void Attempt(const std::shared_ptr<Job>& job, int attempt);

  Behaviour& owner;
  std::function<AppServices&()> services;
  int sendsGivenUp = 0;
};

}  // namespace quarzel
