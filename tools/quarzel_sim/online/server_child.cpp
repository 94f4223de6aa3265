/*
 * Starts quarzel-server with a fresh data folder and learns its port from its output. A port of 0
 * stands for failure throughout.
 */
#include "tools/quarzel_sim/online/server_child.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>

namespace quarzel::sim {

// Port 0 asks the system for a free port, which is then read from the "listening on " line, with a
// limit of 30 seconds.
ServerChild::ServerChild(const std::string& binary) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarzel-sim-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a data folder for quarzel-server";
    return;
  }
  dataDir = pattern;
  ChildProcess::Options options;
  options.args = {binary, "--port", "0", "--bind", "127.0.0.1", "--data", dataDir, "--quiet"};
  process = ChildProcess(options);
  if (!process.Started()) {
    error = "cannot start quarzel-server (" + binary + "): " + process.Error();
    return;
  }
  port = process.ReadPort("listening on ", std::chrono::seconds(30));
  process.CloseOutput();
  if (port == 0)
    error = "quarzel-server (" + binary + ") did not start";
}

ServerChild::~ServerChild() {
  if (process.Started())
    process.Signal(SIGTERM);
  // Empty if the folder was never made, so there is nothing to remove.
  if (!dataDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }
}

}  // namespace quarzel::sim
