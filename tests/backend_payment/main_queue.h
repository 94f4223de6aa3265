#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "backend/payment/payment_client.h"

namespace payment_test {

// Stands in for the game's main-thread queue: the client posts into it from its own thread,
// and the test thread runs what was posted.
class MainQueue {
 public:
  quarzel::payment::PaymentClient::Post Poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
      ready.notify_all();
    };
  }

  // Runs posted tasks on this thread until `done` holds; false on time-out.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex);
      if (!ready.wait_until(lock, deadline, [this] { return !tasks.empty(); })) {
        return false;
      }
      auto task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;
};

// Starts one call and waits for its result on the test thread.
template <typename Result, typename Start>
std::optional<Result> Await(MainQueue& queue, Start start) {
  std::optional<Result> result;
  start([&result](Result value) { result = std::move(value); });
  if (!queue.RunUntil([&] { return result.has_value(); })) {
    return std::nullopt;
  }
  return result;
}

}  // namespace payment_test
