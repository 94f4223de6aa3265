// The runner itself: what a child is given and what comes back from it.
#include "platform/process/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace quarzel {
namespace {

ChildProcess::Options Shell(const std::string& script) {
  ChildProcess::Options options;
  options.args = {"/bin/sh", "-c", script};
  return options;
}

TEST(ChildProcess, RunGivesOutputAndErrorsTogetherAndTheExitCode) {
  // Both streams must come back in the order they were written, not as output followed by errors.
  const auto finished = ChildProcess::Run(Shell("echo out; echo err >&2; exit 3"));
  EXPECT_EQ(finished.exitCode, 3);
  EXPECT_EQ(finished.output, "out\nerr\n");
}

// Two different failures: a missing program shows up as the shell's customary exit code 127, while
// an empty argument list does not start at all.
TEST(ChildProcess, AProgramThatCannotRunEndsWith127) {
  ChildProcess::Options options;
  options.args = {"/nonexistent/program"};
  EXPECT_EQ(ChildProcess::Run(options).exitCode, 127);
  EXPECT_FALSE(ChildProcess(ChildProcess::Options{}).Started());
}

TEST(ChildProcess, EnvironmentIsReplacedAddedAndDropped) {
  // These are set in the test's own process, as the environment a child would inherit.
  setenv("QZ_CHILD_KEPT", "outer", 1);
  setenv("QZ_CHILD_SECRET_A", "a", 1);
  setenv("QZ_CHILD_SECRET_B", "b", 1);
  ChildProcess::Options options =
      Shell(R"(echo "$QZ_CHILD_KEPT|$QZ_CHILD_SECRET_A$QZ_CHILD_SECRET_B|$QZ_CHILD_NEW")");
  options.environment = {{"QZ_CHILD_KEPT", "inner"}, {"QZ_CHILD_NEW", "new"}};
  options.dropEnvironment = {"QZ_CHILD_SECRET_"};
  // The kept variable is replaced, both secrets go because they share the dropped prefix, and the
  // new one is added, which leaves nothing between the two bars.
  EXPECT_EQ(ChildProcess::Run(options).output, "inner||new\n");
  options.environment.clear();
  options.dropEnvironment.clear();
  // With both lists empty the child sees the outer values unchanged, and the added variable is
  // gone, so nothing follows the last bar.
  EXPECT_EQ(ChildProcess::Run(options).output, "outer|ab|\n");
}

TEST(ChildProcess, TheChildHoldsOnlyItsThreeStreams) {
  int open[2];
  ASSERT_EQ(pipe(open), 0);  // not close-on-exec: a careless fork would hand it on
  // $$ is the shell's own pid, so the listing shows what the child holds; an inherited pipe end
  // would add a line to it.
  const auto finished = ChildProcess::Run(Shell("ls /proc/$$/fd"));
  close(open[0]);
  close(open[1]);
  EXPECT_EQ(finished.output, "0\n1\n2\n");
}

TEST(ChildProcess, ReadLineWithSkipsOtherLinesAndGivesUpInTime) {
  // exec puts sleep in the shell's place, so the later signal reaches the process that is running
  // and no grandchild is left behind.
  ChildProcess child(Shell("echo starting; echo 'listening on 127.0.0.1:4321'; exec sleep 30"));
  ASSERT_TRUE(child.Started()) << child.Error();
  EXPECT_EQ(child.ReadPort("listening on ", std::chrono::seconds(10)), 4321);
  // The child is alive but silent for 30 seconds, so it is the time limit that ends this wait,
  // with an empty string.
  EXPECT_EQ(child.ReadLineWith("never", std::chrono::milliseconds(200)), "");
  // Signal also waits for the end and gives the wait status, after which the child no longer
  // counts as started.
  const int status = child.Signal(SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(child.Started());
}

TEST(ChildProcess, StdinEndsWhenTheInputIsClosed) {
  // read fails at end of input, and that failure is what triggers the echo. While the pipe stays
  // open the shell would block, and ReadToEnd with it.
  ChildProcess::Options options = Shell("read -r line || echo \"end of input [$line]\"");
  options.pipeStdin = true;
  ChildProcess child(options);
  ASSERT_TRUE(child.Started()) << child.Error();
  child.CloseInput();
  EXPECT_EQ(child.ReadToEnd(), "end of input []\n");
  EXPECT_EQ(WEXITSTATUS(child.Wait()), 0);
}

TEST(ChildProcess, StderrGoesToAFileOrNowhere) {
  // The pid keeps test processes running at the same time from sharing a file.
  const std::string file = ::testing::TempDir() + "child-process-" + std::to_string(getpid());
  ChildProcess::Options options = Shell("echo one >&2; echo two");
  options.stderrTo = ChildProcess::Stream::File;
  options.stderrFile = file;
  EXPECT_EQ(ChildProcess(options).ReadToEnd(), "two\n");
  options.stderrTo = ChildProcess::Stream::Null;
  EXPECT_EQ(ChildProcess(options).ReadToEnd(), "two\n");
  options.stderrFile = "/nonexistent/folder/log";
  options.stderrTo = ChildProcess::Stream::File;
  ChildProcess refused(options);
  EXPECT_FALSE(refused.Started());
  EXPECT_NE(refused.Error().find("/nonexistent/folder/log"), std::string::npos);
  // Exactly one "one" is expected: the first run wrote it, and the run with Null added nothing.
  const auto read = ChildProcess::Run(Shell("cat '" + file + "'"));
  std::remove(file.c_str());
  EXPECT_EQ(read.output, "one\n");
}

// The death signal follows the thread that forked, so a child started from a passing
// thread would die with that thread; such a start is refused, unless the child is meant to
// outlive its parent anyway.
TEST(ChildProcess, OnlyTheMainThreadStartsChildrenThatDieWithIt) {
  std::string error;
  bool outliving = false;
  // The results are read after join(), so the captured variables need no lock.
  std::thread([&] {
    ChildProcess refused(Shell("true"));
    error = refused.Error();
    ChildProcess::Options options = Shell("true");
    options.outlivesParent = true;
    ChildProcess watchdog(options);
    outliving = watchdog.Started();
    watchdog.Wait();
  }).join();
  EXPECT_NE(error.find("main thread"), std::string::npos) << error;
  EXPECT_TRUE(outliving);
}

TEST(ChildProcess, AMovedChildIsEndedOnceByItsNewOwner) {
  ChildProcess first(Shell("exec sleep 30"));
  const pid_t pid = first.Pid();
  ChildProcess second = std::move(first);
  EXPECT_FALSE(first.Started());  // NOLINT(bugprone-use-after-move): the moved-from state
  EXPECT_EQ(second.Pid(), pid);
  // Assigning over the owner ends the process it held before.
  second = ChildProcess();
  // Signal 0 just tests for existence. An ended but unreaped child would still be found, so the
  // failure proves it was reaped as well.
  EXPECT_EQ(kill(pid, 0), -1) << "the child was ended and reaped";
}

}  // namespace
}  // namespace quarzel
