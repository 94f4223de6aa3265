#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {  // NOLINT(readability-identifier-naming): CLI11's own namespace
class App;
}

namespace quarzel::sim {

// How seat 1 chooses among its fitting tiles when its tile buttons are shown.
enum class PersonStyle { FirstFit, BestScore, Random };

std::string_view ToName(PersonStyle style);
std::optional<PersonStyle> PersonStyleFromName(std::string_view name);

struct SimOptions {
  int seats = 4;
  int matches = 100;
  std::uint64_t seed = 1;
  // Empty: no log; "-": standard output.
  std::string logPath;
  bool roundLines = false;
  bool events = false;
  int winningPoints = 50;
  bool master = false;
  float turnTime = 10;
  PersonStyle person = PersonStyle::FirstFit;
  // Game seconds seat 1 waits after its tile buttons appear before it presses one.
  double think = 0.5;
  // A match still running after this much game time is reported as an error.
  double maxGameSeconds = 36000;
  // The table's feedback (notices, points rising, the ring's seconds): shown, as in the game.
  // It must never change the play, so the log is the same either way.
  bool feedback = true;
};

// What the command line asked for: options to run, help text to print, or an error.
struct ParseOutcome {
  std::optional<SimOptions> options;
  std::string help;
  std::string error;
};

// `helpFooter` is printed after the options in the help (the program's other modes).
ParseOutcome ParseSimOptions(const std::vector<std::string>& arguments,
                             std::string_view helpFooter = {});

// The options the offline and the online mode share: how a seat played by a person chooses
// (`who` names that seat in the help), how long it thinks, the winning points and the
// game-time bound of a match.
void AddPlayOptions(CLI::App& app, const std::string& who, std::string& person, double& think,
                    int& winningPoints, double& maxGameSeconds);
// Parses `arguments` with `app`: true when there are options to run with; otherwise `help`
// or `error` is set.
bool ParseArguments(CLI::App& app, const std::vector<std::string>& arguments, std::string& help,
                    std::string& error);

// A program's command line: the options to run with, or (having printed the help or the
// error) nullopt with the status to exit with.
std::optional<SimOptions> OptionsFromCommandLine(int argc, char** argv, std::string_view program,
                                                 int& exitStatus, std::string_view helpFooter = {});

}  // namespace quarzel::sim
