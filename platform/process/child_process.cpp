/*
 * Starts a program with fork and exec, wires up its standard streams and reads what it prints. A
 * failed start is reported through the error text and a pid that is not positive. After a start
 * the object owns the child and its ends of the pipes, and a destroyed or overwritten object kills
 * and reaps a child it still owns. Bytes read past a returned line stay buffered, and later reads
 * take them first.
 */
#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quarzel {
namespace {

// Builds the null-terminated array execve expects. The pointers lead into the strings themselves,
// so the vector passed in must stay alive and unchanged while they are used.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts)
    out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Inherited variables are filtered first and the requested ones added after, so a dropped prefix
// does not remove a variable set explicitly.
std::vector<std::string> ChildEnvironment(const ChildProcess::Options& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool kept = true;
    // The equals sign is part of the comparison, so setting PATH does not remove PATH_EXTRA.
    for (const auto& [name, value] : options.environment)
      kept = kept && text.rfind(name + "=", 0) != 0;
    for (const std::string& prefix : options.dropEnvironment)
      kept = kept && text.rfind(prefix, 0) != 0;
    if (kept)
      env.push_back(text);
  }
  for (const auto& [name, value] : options.environment)
    env.push_back(std::string(name).append("=").append(value));
  return env;
}

// Resetting the descriptor to -1 makes a second call harmless, and a descriptor that was never
// opened is passed over.
void CloseIfOpen(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

int WaitFor(pid_t pid) {
  int status = 0;
  // A signal handler can interrupt the wait before the child has ended, so it is started again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) {
  if (options.args.empty()) {
    error = "no program to start";
    return;
  }
  // On Linux the thread id equals the process id only in the main thread.
  if (!options.outlivesParent && ::gettid() != ::getpid()) {
    error =
        "child processes are started from the main thread only, so that they end with "
        "this process";
    return;
  }
  // Everything the child needs is made before the fork: between fork and exec only
  // async-signal-safe calls are allowed, other threads may hold the allocator's locks.
  std::vector<std::string> args = options.args;
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  int outPipe[2] = {-1, -1};
  int inPipe[2] = {-1, -1};
  int devNull = -1;
  int errFile = -1;
  const auto closeAll = [&] {
    CloseIfOpen(outPipe[0]);
    CloseIfOpen(outPipe[1]);
    CloseIfOpen(inPipe[0]);
    CloseIfOpen(inPipe[1]);
    CloseIfOpen(devNull);
    CloseIfOpen(errFile);
  };
  // Close-on-exec is set as the pipe is made, so a program started meanwhile by another thread
  // cannot inherit an end and hold back end-of-file.
  if (options.stdoutTo == Stream::Pipe && ::pipe2(outPipe, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return;
  }
  if (options.pipeStdin && ::pipe2(inPipe, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    closeAll();
    return;
  }
  devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (options.stderrTo == Stream::File) {
    errFile = ::open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (errFile < 0) {
      error = "cannot open " + options.stderrFile + ": " + std::strerror(errno);
      closeAll();
      return;
    }
  }
  int outTarget = STDOUT_FILENO;
  if (options.stdoutTo == Stream::Pipe)
    outTarget = outPipe[1];
  else if (options.stdoutTo == Stream::Null)
    outTarget = devNull;
  // Chosen after outTarget, because sending stderr to stdout means using whatever stdout was
  // given.
  int errTarget = STDERR_FILENO;
  if (options.stderrTo == Stream::Stdout)
    errTarget = outTarget;
  else if (options.stderrTo == Stream::File)
    errTarget = errFile;
  else if (options.stderrTo == Stream::Null)
    errTarget = devNull;
  // Without a stdin pipe the child reads /dev/null and meets end-of-file at once.
  const int inTarget = options.pipeStdin ? inPipe[0] : devNull;

  // Taken before the fork so the child can tell whether it has been handed to another parent.
  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot fork: ") + std::strerror(errno);
    closeAll();
    return;
  }
  if (pid == 0) {
    if (!options.outlivesParent) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The parent may have ended before the death signal was armed.
      if (::getppid() != parent)
        ::_exit(127);
    }
    // dup2 clears close-on-exec on the copies; every other descriptor (a test runner's
    // pipes among them) is closed so the child holds nothing of this process.
    if (inTarget >= 0)
      ::dup2(inTarget, STDIN_FILENO);
    ::dup2(outTarget, STDOUT_FILENO);
    ::dup2(errTarget, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The child has its own copies by now. If this process kept the pipe's write end open, reading
  // to the end would never finish.
  CloseIfOpen(outPipe[1]);
  CloseIfOpen(inPipe[0]);
  CloseIfOpen(devNull);
  CloseIfOpen(errFile);
  output = outPipe[0];
  input = inPipe[1];
}

ChildProcess::~ChildProcess() {
  Release();
}

// The source gives up its pid and descriptors, so its destructor neither kills the child nor
// closes the pipes.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid(other.pid),
      output(other.output),
      input(other.input),
      buffered(std::move(other.buffered)),
      error(std::move(other.error)) {
  other.pid = -1;
  other.output = -1;
  other.input = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid = other.pid;
    output = other.output;
    input = other.input;
    buffered = std::move(other.buffered);
    error = std::move(other.error);
    other.pid = -1;
    other.output = -1;
    other.input = -1;
  }
  return *this;
}

// Kills the child even when it was started with outlivesParent; that option only governs what
// happens when this process ends.
void ChildProcess::Release() {
  if (pid > 0)
    Signal(SIGKILL);
  CloseOutput();
  CloseInput();
}

ChildProcess::Finished ChildProcess::Run(Options options) {
  options.stdoutTo = Stream::Pipe;
  options.stderrTo = Stream::Stdout;
  ChildProcess child(options);
  Finished finished;
  if (!child.Started()) {
    finished.output = child.Error();
    return finished;
  }
  // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
  // would never end.
  finished.output = child.ReadToEnd();
  const int status = child.Wait();
  // A program that could not be executed also lands here, as exit code 127, because the fork
  // itself succeeded.
  finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

// Lines without the marker are discarded. Buffered lines are searched before the deadline is
// checked, so one that has already arrived is found even with a zero timeout.
std::string ChildProcess::ReadLineWith(const std::string& marker,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (output >= 0) {
    std::size_t end = 0;
    while ((end = buffered.find('\n')) != std::string::npos) {
      std::string line = buffered.substr(0, end);
      buffered.erase(0, end + 1);
      if (line.find(marker) != std::string::npos)
        return line;
    }
    // Rounded up, so a remaining 0.4 ms still waits instead of counting as a timeout.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return "";
    pollfd ready{output, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled <= 0)
      return "";
    char chunk[512];
    const ssize_t n = ::read(output, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    // At end-of-file an unfinished last line is not returned; it stays buffered for ReadToEnd().
    if (n <= 0)
      return "";
    buffered.append(chunk, static_cast<std::size_t>(n));
  }
  return "";
}

std::uint16_t ChildProcess::ReadPort(const std::string& marker, std::chrono::milliseconds timeout) {
  const std::string line = ReadLineWith(marker, timeout);
  // The last colon is used because a host may contain some itself: "[::1]:8080" gives 8080.
  const std::size_t colon = line.rfind(':');
  if (colon == std::string::npos)
    return 0;
  const long port = std::strtol(line.c_str() + colon + 1, nullptr, 10);
  return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

// Has no timeout: it blocks until every copy of the pipe's write end is closed, including those
// held by the child's own children.
std::string ChildProcess::ReadToEnd() {
  std::string text = std::move(buffered);
  buffered.clear();
  char chunk[4096];
  while (output >= 0) {
    const ssize_t n = ::read(output, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

void ChildProcess::CloseOutput() {
  CloseIfOpen(output);
  buffered.clear();
}

void ChildProcess::CloseInput() {
  CloseIfOpen(input);
}

// Blocks until the child ends, so a signal the child ignores leaves the caller waiting.
int ChildProcess::Signal(int signal) {
  if (pid <= 0)
    return -1;
  ::kill(pid, signal);
  return Wait();
}

int ChildProcess::Wait() {
  if (pid <= 0)
    return -1;
  const int status = WaitFor(pid);
  // Once reaped, the number may be given to another process, so it must not be signalled again.
  pid = -1;
  return status;
}

}  // namespace quarzel
