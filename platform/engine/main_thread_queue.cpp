/*
 * Hands work from posting threads to the thread that calls Drain. Post appends under the mutex,
 * and Drain swaps the whole batch out under it and then runs the batch unlocked, so work may
 * itself call Post.
 */
#include "platform/engine/main_thread_queue.h"

#include <utility>

namespace quarzel {

void MainThreadQueue::Post(std::function<void()> work) {
  std::function<void()> wakeCall;
  {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(work));
    count.store(queue.size(), std::memory_order_release);
    // Copied under the lock but called after it, so a wake function may use this queue without
    // deadlock.
    wakeCall = wake;
  }
  if (wakeCall)
    wakeCall();
}

void MainThreadQueue::SetWake(std::function<void()> wakeCall) {
  std::lock_guard<std::mutex> lock(mutex);
  wake = std::move(wakeCall);
}

std::size_t MainThreadQueue::Drain() {
  if (count.load(std::memory_order_acquire) == 0)
    return 0;
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mutex);
    batch.swap(queue);
    count.store(0, std::memory_order_release);
  }
  for (auto& work : batch) {
    if (work)
      work();
  }
  return batch.size();
}

std::size_t MainThreadQueue::Pending() const {
  return count.load(std::memory_order_acquire);
}

}  // namespace quarzel
