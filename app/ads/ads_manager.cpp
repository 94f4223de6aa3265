/*
 * Carries each ad from load request to screen. Awake picks the provider; Start settles the unit
 * identifiers, builds both views switched off and sends the first requests, whose answers arrive
 * later as callbacks. A banner answer is written into its view at once, while an interstitial
 * answer waits in regularCreative until a showing uses it and asks for the next. Callbacks and
 * views are held through weak references, so an answer that outlives the manager is dropped.
 */
#include "app/ads/ads_manager.h"

#include "app/ads/house_ad_provider.h"
#include "app/app_services.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "app/ui_manager.h"
#include "engine/game_manager.h"
#include "platform/engine/button.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

constexpr const char* kDelayName = "DisplayRegularAdDelay";

// A null parent, a missing child or a child without a Text changes nothing, so callers can pass
// the result of a lock or a Find unchecked.
void SetText(GameObject* parent, const char* path, const std::string& text) {
  if (parent == nullptr)
    return;
  if (GameObject* o = parent->Find(path)) {
    if (auto* t = o->GetComponent<Text>())
      t->text = text;
  }
}

void SetArtwork(GameObject* o, const Picture& artwork) {
  if (o == nullptr)
    return;
  if (auto* image = o->GetComponent<Image>()) {
    // The view gets its own copy of the picture, because RequestRegularAD discards the creative
    // right after it has been shown.
    image->picture = std::make_shared<Picture>(artwork);
    // Replaces the tint BuildViews gave the banner's ground, which would otherwise stay on the
    // artwork.
    image->color = Color{};
  }
}

}  // namespace

AdsManager* AdsManager::Instance() {
  return SingleInstance<AdsManager>::Get();
}

void AdsManager::Awake() {
  if (!SingleInstance<AdsManager>::Claim(*this))
    return;
  const UIManager* ui = UIManager::Instance();
  const AppServices* services = ui != nullptr ? ui->services : nullptr;
  // With no UI manager, no services or an empty makeAdProvider the house ads stand in, using 1.5
  // seconds per load when there are no settings to read.
  if (services != nullptr && services->makeAdProvider) {
    provider = services->makeAdProvider(GetEngine(), services->settings);
  } else {
    const double seconds = services != nullptr ? services->settings.houseAdLoadSeconds : 1.5;
    provider = std::make_unique<HouseAdProvider>(GetEngine().Queue(), seconds);
  }
  // The service's own start-up answer carries nothing the game needs.
  provider->Initialize();
}

void AdsManager::Start() {
  const UIManager* ui = UIManager::Instance();
  const AppServices* services = ui != nullptr ? ui->services : nullptr;
  if (services != nullptr && services->settings.platform == "Android") {
    bannerADID = services->settings.bannerADID;
    regularADID = services->settings.regularADID;
  } else {
    // Off Android both identifiers are emptied, whatever was set on the public fields. The house
    // provider answers an empty identifier with no creative, so with it neither ad appears.
    bannerADID.clear();
    regularADID.clear();
  }
  BuildViews();
  if (auto* game = GameManager::Instance())
    Listen(game->DisplayRegularAd, [this] { DisplayRegularAd(); });
  RequestBannerAD();
  RequestRegularAD();
}

void AdsManager::OnDestroy() {
  provider.reset();  // stops loads under way before the engine's queue goes
}

// Only weak handles to the views are kept, so later uses have to lock them and cope with an object
// that is gone.
void AdsManager::BuildViews() {
  Engine& engine = GetEngine();
  GameObject& root = engine.CreateObject("AdsCanvas");
  root.AddComponent<Canvas>().sortOrder = 50;
  engine.DontDestroyOnLoad(root);
  adsCanvas = root.Handle();

  // Centred at 360, 56 and 720 by 112 in size, the strip covers 0 to 720 across and 0 to 112 up,
  // the same size the house provider draws.
  GameObject& banner = ui::Node(root, "Banner", {360, 56}, {720, 112});
  Image& ground = banner.AddComponent<Image>();
  ground.raycastTarget = true;
  ground.color = Color{30, 60, 50, 255};
  ui::AddText(banner, "Headline", "", {-70, 20}, {480, 44}, 30, true, ui::TextRole::OnButton,
              TextAnchor::MiddleLeft);
  ui::AddText(banner, "Detail", "", {-70, -22}, {480, 36}, 21, false, ui::TextRole::OnButton,
              TextAnchor::MiddleLeft);
  GameObject& mark = ui::Node(banner, "AdMark", {-332, 34}, {44, 28});
  mark.AddComponent<Image>().color = Color{246, 196, 64, 255};
  ui::AddText(mark, "Label", "Ad", {0, 0}, {44, 28}, 18, true, ui::TextRole::OnButton);
  banner.SetActive(false);
  bannerView = banner.Handle();

  GameObject& veil = ui::Node(root, "Interstitial", {360, 640}, {720, 1280});
  Image& dim = veil.AddComponent<Image>();
  dim.color = Color{0, 0, 0, 200};
  dim.raycastTarget = true;
  GameObject& card = ui::Node(veil, "Card", {0, 0}, {600, 860});
  card.AddComponent<Image>().raycastTarget = true;
  ui::AddText(card, "Headline", "", {0, 300}, {540, 80}, 52, true, ui::TextRole::OnButton);
  ui::AddText(card, "Detail", "", {0, 190}, {520, 120}, 28, false, ui::TextRole::OnButton);
  GameObject& mark2 = ui::Node(card, "AdMark", {-262, 392}, {56, 34});
  mark2.AddComponent<Image>().color = Color{246, 196, 64, 255};
  ui::AddText(mark2, "Label", "Ad", {0, 0}, {56, 34}, 20, true, ui::TextRole::OnButton);
  // The button hangs on the veil, not the card: its right edge is at 264 + 42 = 306, just past the
  // card's edge at 300.
  Button& close = ui::AddButton(veil, "CloseButton", "", {264, 392}, {84, 84},
                                ui::ButtonStyle::Icon, ui::IconPicture(ui::Icon::Close));
  Listen(close.onClick, [this] { CloseRegularAd(); });
  veil.SetActive(false);
  interstitialAd = veil.Handle();
}

void AdsManager::RequestBannerAD() {
  // The banner is made once; later shows and hides only switch it.
  if (bannerRequested)
    return;
  // Set when the request goes out, not when it succeeds, so a second call during the load cannot
  // start another.
  bannerRequested = true;
  std::weak_ptr<Behaviour> self = weak_from_this();
  provider->LoadBanner(bannerADID, [self](std::optional<AdCreative> creative) {
    auto me = std::dynamic_pointer_cast<AdsManager>(self.lock());
    if (!me || !creative)
      return;  // a failed banner shows nothing and is not retried
    // Must come before ShowBannerCreative, which ends in RefreshBanner: with the flag still false,
    // a banner already asked for would stay hidden.
    me->bannerLoaded = true;
    me->ShowBannerCreative(*creative);
  });
}

void AdsManager::ShowBannerCreative(const AdCreative& creative) {
  GameObject* banner = bannerView.lock().get();
  SetArtwork(banner, creative.artwork);
  SetText(banner, "Headline", creative.headline);
  SetText(banner, "Detail", creative.detail);
  RefreshBanner();
}

void AdsManager::RequestRegularAD() {
  ++regularRequests;
  regularLoaded = false;
  regularCreative.reset();
  // With requests 1 and 2 both under way, the answer to 1 finds regularGeneration at 2 and is
  // dropped, whichever arrives first.
  const int generation = ++regularGeneration;
  std::weak_ptr<Behaviour> self = weak_from_this();
  provider->LoadInterstitial(regularADID, [self, generation](std::optional<AdCreative> creative) {
    auto me = std::dynamic_pointer_cast<AdsManager>(self.lock());
    if (!me || !creative || generation != me->regularGeneration)
      return;
    me->regularCreative = std::move(creative);
    me->regularLoaded = true;
  });
}

// The wish is remembered, so a call made before the banner has loaded takes effect when the load
// completes.
void AdsManager::DisplayBannerAd() {
  bannerWanted = true;
  RefreshBanner();
}

void AdsManager::HideBannerAd() {
  bannerWanted = false;
  RefreshBanner();
}

void AdsManager::RefreshBanner() {
  if (auto banner = bannerView.lock())
    banner->SetActive(bannerWanted && bannerLoaded);
}

// Asks the view itself instead of the two flags, so a view that is gone counts as not visible.
bool AdsManager::BannerVisible() const {
  auto banner = bannerView.lock();
  return banner && banner->ActiveInHierarchy();
}

// Whether an ad is loaded is checked after the delay, not now: one that arrives 0.3 seconds after
// this call is still shown at 0.5.
void AdsManager::DisplayRegularAd() {
  std::weak_ptr<Behaviour> self = weak_from_this();
  Invoke(kDelayName, 0.5, [self] {
    if (auto me = std::dynamic_pointer_cast<AdsManager>(self.lock()))
      me->DisplayRegularAdDelay();
  });
}

void AdsManager::DisplayRegularAdDelay() {
  if (!regularLoaded)
    return;  // skipped silently; the next one is requested only after a showing
  // Showing comes first because RequestRegularAD clears the creative it reads.
  ShowRegularCreative();
  ++regularShown;
  RequestRegularAD();
}

void AdsManager::ShowRegularCreative() {
  GameObject* veil = interstitialAd.lock().get();
  if (veil == nullptr || !regularCreative)
    return;
  GameObject* card = veil->Find("Card");
  SetArtwork(card, regularCreative->artwork);
  SetText(card, "Headline", regularCreative->headline);
  SetText(card, "Detail", regularCreative->detail);
  veil->SetActive(true);
}

// Closing only hides the view. The next ad was already requested when this one was shown, and its
// text and artwork replace the old ones at its own showing.
void AdsManager::CloseRegularAd() {
  if (auto veil = interstitialAd.lock())
    veil->SetActive(false);
}

bool AdsManager::RegularAdShowing() const {
  auto veil = interstitialAd.lock();
  return veil && veil->ActiveInHierarchy();
}

}  // namespace quarzel
