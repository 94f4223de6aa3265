#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/harness.h"

namespace quarzel {

// Runs a test or demo script against the running game, one command per line:
//   press PATH                 press and release the control at PATH
//   type PATH TEXT...          focus the text field at PATH and type TEXT
//   key Backspace|Enter|Escape
//   wait SECONDS               let that much real time pass
//   waitfor PATH [SECONDS]     until PATH is active (default limit 10 seconds)
//   expect PATH active|inactive|interactable|missing
//   expect PATH text TEXT...   the Text at PATH (or its first child label) shows TEXT
//   screenshot FILE
// Blank lines and lines starting with # are skipped. Paths are object paths from a
// root, e.g. Canvas/MainScreen/PlayOfflineButton.
class ScriptRunner {
 public:
  using Screenshot = std::function<bool(const std::string& file, std::string& error)>;

  ScriptRunner(Engine& engine, Screenshot screenshot)
      : engine(engine), screenshot(std::move(screenshot)) {}

  // False with `error` when the script cannot be read or has an unknown command.
  bool Load(const std::string& file, std::string& error);
  bool Parse(const std::string& text, std::string& error);

  // Called once per frame before the engine's frame; returns the input events
  // the script sends in it. Done() tells when the script has ended, Failed() why.
  std::vector<InputEvent> Tick();
  bool Done() const { return done; }
  bool Failed() const { return !failure.empty(); }
  const std::string& Failure() const { return failure; }

 private:
  struct Command {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    std::string rest;  // everything after the path, for type and expect text
  };
  bool Execute(const Command& command, std::vector<InputEvent>& events);
  void Fail(const Command& command, const std::string& message);

  Engine& engine;
  Screenshot screenshot;
  std::vector<Command> commands;
  std::size_t next = 0;
  double waitUntil = -1;
  bool done = false;
  std::string failure;
  // A press is sent as down in one frame and up in the next.
  std::vector<InputEvent> pendingUp;
};

}  // namespace quarzel
