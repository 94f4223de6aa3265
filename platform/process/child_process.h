#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quarzel {

// Another program as a child process. Unless `outlivesParent` is set, the child is sent
// SIGKILL the moment this process ends, whichever way it ends. Linux sends that signal
// when the thread that forked ends, so children are started from the main thread only:
// it lives exactly as long as the process. Nothing here throws.
class ChildProcess {
 public:
  enum class Stream {
    Inherit,  // this process's own stream
    Pipe,     // stdout only: read with ReadLineWith / ReadToEnd
    Stdout,   // stderr only: onto stdout (the pipe when stdout is one)
    File,     // stderr only: appended to `stderrFile`
    Null,
  };

  struct Options {
    std::vector<std::string> args;  // args[0] is the program's path
    // Set in the child's environment, replacing a variable of the same name.
    std::vector<std::pair<std::string, std::string>> environment;
    // Variables whose name starts with one of these are not passed on.
    std::vector<std::string> dropEnvironment;
    Stream stdoutTo = Stream::Pipe;
    Stream stderrTo = Stream::Inherit;
    std::string stderrFile;
    // The child's stdin is a pipe whose write end only this process holds, so the child
    // reads end-of-file once CloseInput() is called or this process is gone.
    bool pipeStdin = false;
    bool outlivesParent = false;
  };

  struct Finished {
    int exitCode = -1;  // -1 when it did not start or ended by a signal
    std::string output;
  };

  ChildProcess() = default;
  explicit ChildProcess(const Options& options);
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Runs a program to its end with stdout and stderr together in `output`.
  static Finished Run(Options options);

  bool Started() const { return pid > 0; }
  pid_t Pid() const { return pid; }
  // Why the child did not start; empty when it did.
  const std::string& Error() const { return error; }

  // The first line on stdout (without its newline) that contains `marker`; empty when
  // stdout closes or `timeout` passes first.
  std::string ReadLineWith(const std::string& marker, std::chrono::milliseconds timeout);
  // The port at the end of the first line containing `marker` ("listening on host:port"),
  // or 0.
  std::uint16_t ReadPort(const std::string& marker, std::chrono::milliseconds timeout);
  // What is left on stdout until the child closes it.
  std::string ReadToEnd();
  void CloseOutput();
  void CloseInput();

  // Sends `signal`, waits for the child to end and returns waitpid's status.
  int Signal(int signal);
  // Waits for the child to end and returns waitpid's status.
  int Wait();

 private:
  void Release();

  pid_t pid = -1;
  int output = -1;
  int input = -1;
  std::string buffered;
  std::string error;
};

}  // namespace quarzel
