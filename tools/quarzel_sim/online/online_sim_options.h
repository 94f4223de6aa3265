#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/quarzel_sim/sim_options.h"

namespace quarzel::sim {

struct OnlineSimOptions {
  int matches = 3;
  std::uint64_t seed = 1;
  // Empty: start quarzel-server on a loopback port.
  std::string server;
  PersonStyle person = PersonStyle::FirstFit;
  // Game seconds a seat waits after its tile buttons appear before it presses one.
  double think = 0.5;
  // Leave about one turn in four to the automatic move after --turn-time.
  bool countdown = false;
  float turnTime = 3;
  bool events = false;
  // Empty: no log; "-": standard output.
  std::string logPath;
  int winningPoints = 50;
  int entryFee = 10;
  // Game time runs this many times faster than the wall clock, at most kMaxSpeed.
  double speed = 20;
  double maxGameSeconds = 36000;
};

// A device sends about 1.2 messages per second of its clock (a ping every 2 s, its moves, the
// master's deal tile by tile), and the room service cuts off a connection that sends more than
// 100 a second: at 60 times the wall clock the busier device sends about 72 a second.
inline constexpr double kMaxSpeed = 60;

struct OnlineParseOutcome {
  std::optional<OnlineSimOptions> options;
  std::string help;
  std::string error;
};

OnlineParseOutcome ParseOnlineSimOptions(const std::vector<std::string>& arguments);

}  // namespace quarzel::sim
