/*
 * Turns the command line into an AppOptions and runs the game with it, passing the game's result
 * on as the exit status. Parsing writes straight into the bound fields, so an option left out
 * keeps the field's initial value. Values that fail a check stop the program before the game
 * starts.
 */
#include <CLI/CLI.hpp>

#include "app/app_options.h"
#include "app/game_app.h"

int main(int argc, char** argv) {
  // Declared before cli because the options below are bound to its fields by reference.
  quarzel::AppOptions options;
  CLI::App cli{"Quarzel: double-six dominoes where multiples of five score."};
  cli.add_flag("--headless", options.headless,
               "Run with no window and no sound (null video and audio)");
  cli.add_option(
         "--script", options.script,
         "Drive the game by a script of press/type/key/wait/waitfor/expect/screenshot lines; "
         "a failed expectation exits with status 1")
      ->check(CLI::ExistingFile);
  cli.add_option("--screenshot", options.screenshot,
                 "Save a PNG of the screen after --after seconds, then exit");
  cli.add_option("--after", options.screenshotAfter,
                 "Game seconds before the screenshot (default 1)")
      ->check(CLI::Range(0.0, 3600.0));
  cli.add_option("--seed", options.seed, "Seed the game's random source (reproducible deals)");
  cli.add_option("--window-height", options.windowHeight, "Window height in pixels (default 960)")
      ->check(CLI::Range(320, 4096));
  cli.add_option("--match", options.match,
                 "Open straight onto an offline match with N seats (2, 3 or 4)")
      ->check(CLI::Range(2, 4));
  // Names must match exactly, so "dark" is refused.
  cli.add_option("--theme", options.theme, "Tile theme for this run: Light or Dark")
      ->check(CLI::IsMember({"Light", "Dark"}));
  cli.add_option("--style", options.style, "Tile style for this run: 1 or 2")
      ->check(CLI::Range(1, 2));
  cli.add_option("--deployment", options.deployment,
                 "JSON file of deployment settings (ad unit identifiers, outward links)")
      ->check(CLI::ExistingFile);
  // The macro returns from main with CLI11's exit code on a parse error, a failed check or --help.
  // For example, --match 5 falls outside 2 to 4 and ends here.
  CLI11_PARSE(cli, argc, argv);
  return quarzel::RunGame(options);
}
