/*
 * Produces ads locally: both public loads end in Load, which takes the next variant number and
 * starts a worker that sleeps, draws and posts the result. The mutex and condition variable exist
 * only to make that sleep interruptible; no data passes under them. Callbacks run from the
 * main-thread queue, never on a worker.
 */
#include "app/ads/house_ad_provider.h"

#include <array>
#include <chrono>

#include "app/ui/shell_art.h"
#include "platform/engine/image.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

struct Copy {
  const char* headline;
  const char* detail;
};

constexpr std::array<Copy, 3> kCopies = {{
    {"Master mode", "Stake coins and beat the robots"},
    {"Play online", "Meet a friend in a private room"},
    {"Fresh tiles", "Try the coloured tiles in Settings"},
}};

}  // namespace

AdCreative HouseAdProvider::MakeCreative(int variant, int width, int height, bool banner) {
  AdCreative creative;
  creative.artwork = ui::AdArtwork(width, height, variant);
  // Variants wrap around the list: variant 4 gives 4 % 3 = 1, the second text. The artwork still
  // receives the unwrapped number.
  const Copy& copy = kCopies[static_cast<std::size_t>(variant) % kCopies.size()];
  creative.headline = copy.headline;
  creative.detail = banner ? copy.detail : std::string(copy.detail) + ".\nOnly in Quarzel.";
  return creative;
}

HouseAdProvider::HouseAdProvider(MainThreadQueue& queue, double loadSeconds)
    : queue(queue), loadSeconds(loadSeconds) {}

HouseAdProvider::~HouseAdProvider() {
  // Every worker is told to stop before the first is joined, so their waits end together. A
  // drawing already under way is still waited for.
  for (auto& worker : workers)
    worker.thread.request_stop();
  wake.notify_all();
  workers.clear();  // joins
}

void HouseAdProvider::LoadBanner(const std::string& unitId, Loaded done) {
  Load(unitId, 720, 112, true, std::move(done));
}

void HouseAdProvider::LoadInterstitial(const std::string& unitId, Loaded done) {
  Load(unitId, 600, 860, false, std::move(done));
}

void HouseAdProvider::Load(const std::string& unitId, int width, int height, bool banner,
                           Loaded done) {
  if (unitId.empty()) {
    // Posted instead of called directly, so even a failure reaches the caller only after its load
    // call has returned.
    queue.Post([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  const int variant = nextVariant++;
  // Finished loads are joined here, so the list holds only loads under way.
  std::erase_if(workers, [](const Worker& w) { return w.finished->load(); });
  auto finished = std::make_shared<std::atomic<bool>>(false);
  Worker& worker = workers.emplace_back();
  worker.finished = finished;
  worker.thread = std::jthread([this, width, height, banner, variant, finished,
                                done = std::move(done)](const std::stop_token& stop) mutable {
    // Raises the flag on every way out of the thread, the early returns included, so the next Load
    // can drop the entry.
    struct MarkFinished {
      std::atomic<bool>& flag;
      ~MarkFinished() { flag = true; }
    } mark{*finished};
    {
      std::unique_lock lock(mutex);
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::duration<double>(loadSeconds);
      // The predicate is always false, so a stray wake-up does not cut the wait short; only the
      // deadline or a stop request ends it.
      wake.wait_until(lock, stop, deadline, [] { return false; });
    }
    if (stop.stop_requested())
      return;
    AdCreative creative = MakeCreative(variant, width, height, banner);
    // A stop may have come while the artwork was being drawn.
    if (stop.stop_requested())
      return;
    queue.Post([done = std::move(done), creative = std::move(creative)]() mutable {
      done(std::move(creative));
    });
  });
}

}  // namespace quarzel
