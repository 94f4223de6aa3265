/*
 * Turns command-line words into a SimOptions value in three layers. OptionsFromCommandLine drops
 * the program name, prints help or an error and picks the exit status. ParseSimOptions binds CLI11
 * options to a local SimOptions, and ParseArguments runs the parse and turns CLI11's exceptions
 * into text. The play style stays text during the parse and becomes a PersonStyle afterwards.
 * Options leave ParseSimOptions only after a successful parse, so an empty result means help or an
 * error.
 */
#include "tools/quarzel_sim/sim_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <iostream>

namespace quarzel::sim {

namespace {

// The position is the enumerator's value, so the order must follow PersonStyle. AddPlayOptions
// spells the same names again in its help and its check, and a new style has to go into all of
// them.
constexpr std::array<std::string_view, 3> kPersonStyleNames = {"first-fit", "best-score", "random"};

}  // namespace

std::string_view ToName(PersonStyle style) {
  return kPersonStyleNames[static_cast<std::size_t>(style)];
}

// The match is exact: "random" is found at index 2 and gives PersonStyle::Random, while "Random"
// gives nullopt.
std::optional<PersonStyle> PersonStyleFromName(std::string_view name) {
  for (std::size_t i = 0; i < kPersonStyleNames.size(); ++i) {
    if (kPersonStyleNames[i] == name)
      return static_cast<PersonStyle>(i);
  }
  return std::nullopt;
}

// CLI11 keeps references to these variables and writes them during the parse, so they must outlive
// it. Their values at this call are the defaults the help shows, so set them beforehand.
void AddPlayOptions(CLI::App& app, const std::string& who, std::string& person, double& think,
                    int& winningPoints, double& maxGameSeconds) {
  app.add_option("--person", person, "How " + who + " plays: first-fit, best-score or random")
      ->check(CLI::IsMember({"first-fit", "best-score", "random"}))
      ->capture_default_str();
  app.add_option("--think", think, "Game seconds " + who + " waits after its tile buttons appear")
      ->check(CLI::Range(0.0, 60.0))
      ->capture_default_str();
  app.add_option("--winning-points", winningPoints, "Points that win the match")
      ->check(CLI::IsMember({50, 100, 150}))
      ->capture_default_str();
  app.add_option("--max-game-seconds", maxGameSeconds,
                 "Game-time bound of one match; a longer match is an error")
      ->check(CLI::Range(60.0, 1e7))
      ->capture_default_str();
}

bool ParseArguments(CLI::App& app, const std::vector<std::string>& arguments, std::string& help,
                    std::string& error) {
  // CLI11 takes a vector of arguments last to first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // CallForHelp derives from ParseError, so its handler has to come first or a request for help
  // would be reported as an error.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    help = app.help();
    return false;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return false;
  }
  return true;
}

ParseOutcome ParseSimOptions(const std::vector<std::string>& arguments,
                             std::string_view helpFooter) {
  SimOptions options;
  // Starts from the default style's name, so that the help can show it as the default.
  std::string person(ToName(options.person));
  CLI::App app{
      "quarzel-sim: plays offline matches through the real match manager on a "
      "fast-forwarded game clock and writes one JSON line per match.",
      "quarzel-sim"};
  app.add_option("--seats", options.seats, "Seats at the table")
      ->check(CLI::IsMember({2, 3, 4}))
      ->capture_default_str();
  app.add_option("--matches", options.matches, "Matches to play")
      ->check(CLI::Range(1, 10'000'000))
      ->capture_default_str();
  app.add_option("--seed", options.seed,
                 "Seed of the engine's random source (match k uses seed+k-1)")
      ->check(CLI::Validator(
          [](std::string& text) {
            // A validator accepts by returning an empty string. This one looks at the first
            // character only: "-1" is refused here, while "12x" passes on to CLI11's number
            // conversion.
            return text.empty() || text.front() == '-'
                       ? std::string("the seed is a whole number from 0 to 18446744073709551615")
                       : std::string();
          },
          "UINT64"))
      ->capture_default_str();
  app.add_option("--log", options.logPath, "JSON-lines log file; - for standard output");
  app.add_flag("--round-lines", options.roundLines, "Also log one line per round");
  app.add_flag("--events", options.events,
               "Also log each step of play (deal, open, turn, draw, pass, place, round and "
               "match end)");
  app.add_flag("--master", options.master, "Master mode: seat 1 plays against its turn time");
  app.add_option("--turn-time", options.turnTime, "Master-mode turn time in seconds")
      ->check(CLI::Range(1.0F, 600.0F))
      ->capture_default_str();
  AddPlayOptions(app, "seat 1", person, options.think, options.winningPoints,
                 options.maxGameSeconds);
  if (!helpFooter.empty())
    app.footer(std::string(helpFooter));
  bool noFeedback = false;
  app.add_flag("--no-feedback", noFeedback,
               "Play with the table's feedback off (notices, round banners, points rising, the "
               "ring's seconds, dimmed tiles); the log is the same as with it");

  ParseOutcome outcome;
  if (!ParseArguments(app, arguments, outcome.help, outcome.error))
    return outcome;
  // The option's check admits only names in the table, so the fallback matters only if the two
  // lists drift apart.
  options.person = PersonStyleFromName(person).value_or(PersonStyle::FirstFit);
  options.feedback = !noFeedback;
  outcome.options = options;
  return outcome;
}

std::optional<SimOptions> OptionsFromCommandLine(int argc, char** argv, std::string_view program,
                                                 int& exitStatus, std::string_view helpFooter) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ParseOutcome parsed = ParseSimOptions(arguments, helpFooter);
  // Help is tested first because it leaves the options empty too, and would otherwise end with
  // status 2.
  if (!parsed.help.empty()) {
    std::cout << parsed.help;
    exitStatus = 0;
    return std::nullopt;
  }
  if (!parsed.options) {
    std::cerr << program << ": " << parsed.error << "\nRun with --help for the options.\n";
    exitStatus = 2;
    return std::nullopt;
  }
  // A member is not moved implicitly on return, so without std::move this would copy.
  return std::move(parsed.options);
}

}  // namespace quarzel::sim
