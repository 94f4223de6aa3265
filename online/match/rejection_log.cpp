#include "online/match/rejection_log.h"

#include <cstdio>

namespace quarzel::online {

RejectionLog::RejectionLog(Sink sinkIn) : sink(std::move(sinkIn)) {
  if (!sink) {
    sink = [](const std::string& line) { std::fprintf(stderr, "quarzel: %s\n", line.c_str()); };
  }
}

void RejectionLog::Reject(int sender, const std::string& method, const std::string& reason,
                          bool knownMethod) {
  ++count;
  const std::string name = knownMethod ? method : std::string("(unknown method)");
  std::string key = std::to_string(sender) + '\n' + name + '\n' + reason;
  if (logged.size() >= kMaxEntries || !logged.insert(std::move(key)).second)
    return;
  ++written;
  // The method name of an unknown call is the peer's text: it is not echoed.
  sink("online match: ignored " + name + " from actor " + std::to_string(sender) + ": " + reason +
       " (logged once)");
}

}  // namespace quarzel::online
