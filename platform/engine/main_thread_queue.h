#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace quarzel {

// Service threads post completions here; the frame loop runs them on the main
// thread, so game code never needs a lock.
class MainThreadQueue {
 public:
  void Post(std::function<void()> work);
  // Runs everything posted before the call; work posted meanwhile waits for the next drain.
  std::size_t Drain();
  std::size_t Pending() const;

 private:
  mutable std::mutex mutex;
  std::vector<std::function<void()>> queue;
};

}  // namespace quarzel
