#include "platform/engine/main_thread_queue.h"

#include <utility>

namespace quarzel {

void MainThreadQueue::Post(std::function<void()> work) {
  std::function<void()> wakeCall;
  {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(work));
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
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mutex);
    batch.swap(queue);
  }
  for (auto& work : batch) {
    if (work)
      work();
  }
  return batch.size();
}

std::size_t MainThreadQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex);
  return queue.size();
}

}  // namespace quarzel
