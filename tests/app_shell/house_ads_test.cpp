/*
 * Checks the built-in advert provider and the plain share action. The provider prepares adverts on
 * a worker and posts the answers to a MainThreadQueue, so a callback runs only when the test
 * drains that queue. In each test the queue is declared before the provider and outlives it, which
 * lets one test destroy a provider in mid-load and then look for answers that should never come.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "app/ads/house_ad_provider.h"
#include "app/share.h"
#include "platform/engine/main_thread_queue.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// Drains the queue until something arrived, giving up after about twenty seconds (the
// adverts are drawn on the worker, which a loaded machine or a sanitizer build slows).
bool DrainUntil(MainThreadQueue& queue, const std::function<bool()>& done) {
  for (int i = 0; i < 4000 && !done(); ++i) {
    queue.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked once more because the loop can end on its count right after a drain that delivered the
  // answer.
  return done();
}

TEST(HouseAds, LoadsArriveThroughTheMainThreadQueueAfterTheirDelay) {
  MainThreadQueue queue;
  HouseAdProvider provider(queue, 0.05);
  std::optional<AdCreative> banner;
  std::optional<AdCreative> interstitial;
  bool bannerAnswered = false;
  provider.LoadBanner("house-banner-1", [&](std::optional<AdCreative> c) {
    bannerAnswered = true;
    banner = std::move(c);
  });
  provider.LoadInterstitial("house-interstitial-1",
                            [&](std::optional<AdCreative> c) { interstitial = std::move(c); });
  // Nothing has drained the queue yet, so a callback that already ran must have been called
  // directly from LoadBanner.
  EXPECT_FALSE(bannerAnswered) << "answered on the caller's stack, not later";
  ASSERT_TRUE(DrainUntil(queue, [&] { return banner && interstitial; }));
  EXPECT_EQ(banner->artwork.Width(), 720);
  EXPECT_EQ(banner->artwork.Height(), 112);
  EXPECT_FALSE(banner->headline.empty());
  EXPECT_GT(interstitial->artwork.Height(), interstitial->artwork.Width());
  EXPECT_NE(banner->headline, interstitial->headline) << "each load shows the next advert";
}

TEST(HouseAds, AnEmptyUnitFailsAndStoppingAbandonsLoadsUnderWay) {
  MainThreadQueue queue;
  bool failed = false;
  {
    HouseAdProvider provider(queue, 0.0);
    // An empty unit is still answered, with no creative; `failed` turns true only through that
    // answer, so silence would fail the test too.
    provider.LoadBanner("", [&](const std::optional<AdCreative>& c) { failed = !c.has_value(); });
    ASSERT_TRUE(DrainUntil(queue, [&] { return failed; }));
  }
  bool late = false;
  {
    HouseAdProvider provider(queue, 30.0);
    provider.LoadInterstitial("house-interstitial-1",
                              [&](const std::optional<AdCreative>&) { late = true; });
  }  // must return at once, not after 30 seconds
  // Runs anything the destroyed provider might have posted, so a late callback would show up in
  // `late`.
  queue.Drain();
  EXPECT_FALSE(late);
  EXPECT_EQ(queue.Pending(), 0U);
}

using ShareAction = ShellApp;

TEST_F(ShareAction, SharesTheGameLinkUnderTheDeploymentSubjectWithoutASound) {
  // Counted before sharing, so sounds from the app's start do not matter.
  const std::size_t sounds = audio.played.size();
  EXPECT_EQ(Share::share(), "Shared");
  ASSERT_EQ(share.shared.size(), 1U);
  EXPECT_EQ(share.shared[0].first, services().settings.shareSubject);
  EXPECT_EQ(share.shared[0].second, "GAME LINK HERE");
  EXPECT_EQ(audio.played.size(), sounds);
}

}  // namespace
}  // namespace quarzel::test
