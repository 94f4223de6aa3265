/*
 * Feeds the written screen walk to the script runner frame by frame, and checks that it reaches
 * its end with no failed expectation and the expected traces left behind.
 */
#include <fstream>
#include <sstream>

#include "platform/engine/script_runner.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

using WalkthroughScript = ShellApp;

// The docs/screens walk must keep working against the real screens.
TEST_F(WalkthroughScript, RunsToItsEndWithEveryExpectationMet) {
  std::ifstream in(std::string(QUARZEL_SOURCE_DIR) + "/docs/screens/walkthrough.script");
  ASSERT_TRUE(in) << "docs/screens/walkthrough.script is missing";
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> shots;
  // No picture is written here: the callback keeps the file name and reports success.
  ScriptRunner runner(*engine, [&shots](const std::string& file, std::string&) {
    shots.push_back(file);
    return true;
  });
  std::string error;
  ASSERT_TRUE(runner.Parse(text.str(), error)) << error;
  std::size_t adsAnswered = 0;
  // At 60 frames a second this allows about 333 seconds; a walk that hangs stops here and fails
  // the Done check.
  for (int frame = 0; frame < 20000 && !runner.Done(); ++frame) {
    // The full-screen ad after leaving loads as it would in the program.
    if (ads != nullptr && ads->interstitials.size() > adsAnswered) {
      // The index moves on with each answer, so no request is answered twice.
      ads->interstitials[adsAnswered++].done(RecordingAdProvider::Creative("interstitial"));
    }
    engine->Frame(1.0 / 60.0, runner.Tick());
  }
  ASSERT_TRUE(runner.Done());
  EXPECT_FALSE(runner.Failed()) << runner.Failure();
  EXPECT_EQ(shots.size(), 3U);
  EXPECT_EQ(match.starts, 1) << "the walk plays into the match before leaving";
  EXPECT_EQ(PreferenceManager::Mode(), "Dark");
}

}  // namespace
}  // namespace quarzel::test
