// The kept sign-in as the game reads it at start: the first byte picks the file's mode
// bits (owner-only or readable by others), the rest is the file. What it accepts must be a
// whole session of this server, and storing it must read back the same.
#include "platform/services/net/session_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"

namespace {

using quarzel::ServerSession;
using quarzel::SessionFile;
using quarzel::fuzz::Require;

constexpr const char* kServer = "https://play.example.net:8787";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quarzel::fuzz::FuzzFolder folder("session");
  if (size == 0)
    return 0;
  folder.Empty();
  const auto path = folder.Path() / "cloud-session.json";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  // Owner-only unless the first byte's low bit opens it to the group and others.
  const bool shared = (data[0] & 1U) != 0;
  ::chmod(path.c_str(), shared ? 0644 : 0600);

  const SessionFile file(path, kServer);
  std::string problem;
  const ServerSession loaded = file.Load(problem);
  Require(loaded.uid.empty() == loaded.token.empty(), "a kept session is whole or absent");
  if (shared) {
    Require(loaded.token.empty(), "a file others may read is never trusted");
    Require(!problem.empty(), "an untrusted file is reported");
  }
  if (!problem.empty())
    Require(loaded.token.empty(), "a reported file gives no session");
  if (loaded.token.empty())
    return 0;

  // What was accepted survives being stored and read again, and only by this server.
  const auto copy = folder.Path() / "stored.json";
  std::string storeProblem;
  Require(SessionFile(copy, kServer).Store(loaded, storeProblem), "an accepted session stores");
  const ServerSession back = SessionFile(copy, kServer).Load(storeProblem);
  Require(storeProblem.empty(), "a stored session reads without a problem");
  Require(back.uid == loaded.uid && back.token == loaded.token, "a stored session reads back");
  Require(SessionFile(copy, "https://other.example.net").Load(storeProblem).token.empty(),
          "a session is kept for its own server only");
  return 0;
}
