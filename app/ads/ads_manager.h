#pragma once

#include <memory>
#include <string>

#include "app/ads/ad_provider.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"

namespace quarzel {

class GameObject;

// The banner at the bottom of the menus and the interstitial after a match. The
// banner is made once and then only shown or hidden; an interstitial is replaced by a
// fresh one after each showing, and one that has not loaded is skipped.
class AdsManager : public Behaviour {
 public:
  static AdsManager* Instance();

  std::string bannerADID;
  std::string regularADID;

  void RequestBannerAD();
  void RequestRegularAD();
  void DisplayBannerAd();
  void HideBannerAd();
  void DisplayRegularAd();
  void DisplayRegularAdDelay();
  void CloseRegularAd();

  bool BannerLoaded() const { return bannerLoaded; }
  bool BannerWanted() const { return bannerWanted; }
  bool BannerVisible() const;
  bool RegularAdLoaded() const { return regularLoaded; }
  bool RegularAdShowing() const;
  int RegularAdRequests() const { return regularRequests; }
  int RegularAdsShown() const { return regularShown; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BuildViews();
  void RefreshBanner();
  void ShowBannerCreative(const AdCreative& creative);
  void ShowRegularCreative();

  std::unique_ptr<AdProvider> provider;
  std::weak_ptr<GameObject> adsCanvas;
  std::weak_ptr<GameObject> bannerView;
  std::weak_ptr<GameObject> interstitialAd;
  std::optional<AdCreative> regularCreative;
  bool bannerLoaded = false;
  bool bannerWanted = false;
  bool bannerRequested = false;
  bool regularLoaded = false;
  int regularRequests = 0;
  int regularShown = 0;
  // Bumped per request so a late completion of a replaced interstitial is dropped.
  int regularGeneration = 0;
};

}  // namespace quarzel
