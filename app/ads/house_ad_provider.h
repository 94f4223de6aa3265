#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/ads/ad_provider.h"

namespace quarzel {

class MainThreadQueue;

// The game advertising itself: each load waits `loadSeconds` and draws its artwork on
// a worker thread, then posts the creative to the main-thread queue. Stopping (the
// destructor) abandons loads under way without posting them.
class HouseAdProvider : public AdProvider {
 public:
  HouseAdProvider(MainThreadQueue& queue, double loadSeconds);
  ~HouseAdProvider() override;
  HouseAdProvider(const HouseAdProvider&) = delete;
  HouseAdProvider& operator=(const HouseAdProvider&) = delete;

  // The game's own advertisement number `variant`, drawn at the given size.
  static AdCreative MakeCreative(int variant, int width, int height, bool banner);

  void Initialize() override {}
  void LoadBanner(const std::string& unitId, Loaded done) override;
  void LoadInterstitial(const std::string& unitId, Loaded done) override;

 private:
  void Load(const std::string& unitId, int width, int height, bool banner, Loaded done);

  MainThreadQueue& queue;
  double loadSeconds;
  int nextVariant = 0;
  std::mutex mutex;
  std::condition_variable_any wake;
  struct Worker {
    std::shared_ptr<std::atomic<bool>> finished;
    std::jthread thread;
  };
  std::vector<Worker> workers;
};

}  // namespace quarzel
