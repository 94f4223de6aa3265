#pragma once

#include <atomic>
#include <cstddef>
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
  // Called from the posting thread after each Post, so a frame loop asleep until its
  // next input can wake up for the completion. Set it before any service thread runs.
  void SetWake(std::function<void()> wakeCall);

 private:
  mutable std::mutex mutex;
  std::vector<std::function<void()>> queue;
  // The queue's length, also readable without the lock: the frame loop asks every frame and
  // nearly always finds nothing.
  std::atomic<std::size_t> count{0};
  std::function<void()> wake;
};

}  // namespace quarzel
