/*
 * Turns the online mode's argument list into a filled options struct, or into help or error text.
 * The CLI app writes each parsed value straight into a local struct whose initial values double as
 * the defaults. That struct reaches the outcome only after a successful parse, so a caller can
 * tell success by whether options is set.
 */
#include "tools/quarzel_sim/online/online_sim_options.h"

#include <CLI/CLI.hpp>

namespace quarzel::sim {

OnlineParseOutcome ParseOnlineSimOptions(const std::vector<std::string>& arguments) {
  OnlineSimOptions options;
  // The style is parsed as text and starts as the default style's name, so leaving the option out
  // converts back to that same default below.
  std::string person(ToName(options.person));
  bool online = false;
  CLI::App app{
      "quarzel-sim --online: plays whole online matches between two device instances "
      "through a real quarzel-server and writes one JSON line per match.",
      "quarzel-sim --online"};
  app.add_flag("--online", online, "Online matches (this mode)")->required();
  app.add_option("--matches", options.matches, "Matches to play")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  // With --seed 10 and three matches, the matches use seeds 10, 11 and 12.
  app.add_option("--seed", options.seed, "Seed (match k uses seed+k-1)")->capture_default_str();
  app.add_option("--server", options.server,
                 "Server URL such as http://127.0.0.1:8787; default: start quarzel-server");
  AddPlayOptions(app, "each seat", person, options.think, options.winningPoints,
                 options.maxGameSeconds);
  app.add_flag("--countdown", options.countdown,
               "Leave about one turn in four to the automatic move");
  app.add_option("--turn-time", options.turnTime, "Turn time in seconds (with --countdown)")
      ->check(CLI::Range(1.0F, 600.0F))
      ->capture_default_str();
  app.add_flag("--events", options.events,
               "Log each device's play-by-play (match start, deal, open, turn, draw, pass, place, "
               "round and match end), each line with the device's game time t and a device "
               "field, its automatic moves marked auto");
  app.add_option("--log", options.logPath, "JSON-lines log file; - for standard output");
  app.add_option("--entry-fee", options.entryFee, "The room's entry fee")
      ->check(CLI::Range(0, 1000))
      ->capture_default_str();
  app.add_option("--speed", options.speed,
                 "Game time per wall-clock second; faster, the devices' messages (pings every 2 s "
                 "of game time, moves, deals) would pass the room service's rate limit")
      ->check(CLI::Range(1.0, kMaxSpeed))
      ->capture_default_str();
  OnlineParseOutcome outcome;
  // On this path options stays empty and only the help or error text goes back. The app holds
  // references to the locals above, so they must outlive the parse.
  if (!ParseArguments(app, arguments, outcome.help, outcome.error))
    return outcome;
  options.person = PersonStyleFromName(person).value_or(PersonStyle::FirstFit);
  outcome.options = options;
  return outcome;
}

}  // namespace quarzel::sim
