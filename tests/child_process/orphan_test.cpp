// A test program that dies, however it dies, leaves no server behind: the helper program
// starts one through the test helpers and then crashes, and the server must be gone within
// seconds. This process is made a subreaper, so the helper's orphans come back to it and
// their ends can be observed (and reaped) here.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process/child_process.h"

namespace quarzel {
namespace {

using std::chrono::steady_clock;

bool PortRefuses(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                       errno == ECONNREFUSED;
  close(fd);
  return refused;
}

// Waits (in real time: a process is ending) until `pid`, an orphan handed to this
// subreaper, has ended; its waitpid status, or nothing.
std::optional<int> Reaped(pid_t pid, std::chrono::seconds limit) {
  const auto until = steady_clock::now() + limit;
  while (steady_clock::now() < until) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

struct Crash {
  const char* what;
  const char* how;  // "kill": this test sends SIGKILL
};

class Orphans : public ::testing::TestWithParam<Crash> {
 protected:
  static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarzel-orphan-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // Whatever else the helper left (the cluster's watchdog, a runuser) is reaped too.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  std::string folder;
};

TEST_P(Orphans, NothingOutlivesTheProgramThatStartedIt) {
  const Crash crash = GetParam();
  ChildProcess::Options options;
  options.args = {QUARZEL_CRASH_CHILD_BINARY, crash.what,
                  std::string(crash.how) == "kill" ? "wait" : crash.how, folder};
  options.stderrTo = ChildProcess::Stream::Null;  // the sanitizers' report of the crash
  // ThreadSanitizer runs collect every process's reports in one folder and fail on any; this
  // crash is meant, so its report goes to the discarded stderr instead.
  if (const char* tsan = std::getenv("TSAN_OPTIONS"))
    options.environment.emplace_back("TSAN_OPTIONS", std::string(tsan) + ":log_path=stderr");
  ChildProcess helper(options);
  ASSERT_TRUE(helper.Started()) << helper.Error();
  std::istringstream line(helper.ReadLineWith(crash.what, std::chrono::seconds(60)));
  std::string what;
  pid_t pid = 0;
  std::string where;
  line >> what >> pid >> where;
  ASSERT_GT(pid, 0) << "the helper did not start its " << crash.what;

  const int helperStatus =
      std::string(crash.how) == "kill" ? helper.Signal(SIGKILL) : helper.Wait();
  EXPECT_FALSE(WIFEXITED(helperStatus) && WEXITSTATUS(helperStatus) == 0);

  const std::optional<int> ended = Reaped(pid, std::chrono::seconds(10));
  ASSERT_TRUE(ended) << crash.what << " " << pid << " outlived the program that started it";
  if (what == "postgres") {
    // Stopped by the watchdog, which also removes the cluster's folder.
    EXPECT_TRUE(WIFEXITED(*ended));
    const auto until = steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(where) && steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(std::filesystem::exists(where));
  } else {
    EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL);
    EXPECT_TRUE(PortRefuses(static_cast<std::uint16_t>(std::stoi(where))));
  }
}

INSTANTIATE_TEST_SUITE_P(Crashes, Orphans,
                         ::testing::Values(Crash{"server", "abort"}, Crash{"server", "segv"},
                                           Crash{"server", "terminate"}, Crash{"server", "exit"},
                                           Crash{"server", "thread"}, Crash{"server", "kill"},
                                           Crash{"sandbox", "abort"}, Crash{"sandbox", "kill"},
                                           Crash{"postgres", "abort"}, Crash{"postgres", "kill"}),
                         [](const ::testing::TestParamInfo<Crash>& info) {
                           return std::string(info.param.what) + "_" + info.param.how;
                         });

}  // namespace
}  // namespace quarzel
