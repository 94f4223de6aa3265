#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>

namespace quarzel::online {

// Calls a device refuses (a peer moving another seat's tiles, a deal from a device that is
// not the master client, malformed arguments) are ignored; each kind is written to the log
// once, so a peer sending the same refused call in a loop cannot flood it.
class RejectionLog {
 public:
  using Sink = std::function<void(const std::string& line)>;

  explicit RejectionLog(Sink sink = {});

  // Counts the refusal and logs it when this sender, method and reason were not logged
  // yet. Unknown method names share one entry per sender, so the set stays small.
  void Reject(int sender, const std::string& method, const std::string& reason,
              bool knownMethod = true);

  std::size_t Count() const { return count; }
  std::size_t LinesWritten() const { return written; }
  void SetSink(Sink newSink) { sink = std::move(newSink); }

 private:
  static constexpr std::size_t kMaxEntries = 512;
  Sink sink;
  std::set<std::string> logged;
  std::size_t count = 0;
  std::size_t written = 0;
};

}  // namespace quarzel::online
