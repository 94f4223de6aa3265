/*
 * Lays a shade over the ad banner on first enable, then switches that same object on and off with
 * its owner and destroys it at the end.
 */
#include "app/ui/banner_shade.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"

namespace quarzel {

void BannerShade::OnEnable() {
  auto existing = shade.lock();
  if (!existing) {
    GameObject* banner = GetEngine().Find(kBannerPath);
    if (banner == nullptr)
      return;  // no banner in this run: nothing to dim
    GameObject& o = GetEngine().CreateObject(Object().Name() + "Shade", banner);
    o.transform.size = banner->transform.size;
    Image& image = o.AddComponent<Image>();
    image.color = color;
    image.raycastTarget = true;
    // Held weakly: once the shade is gone, the lock fails and the next enable builds another.
    shade = o.Handle();
    return;
  }
  existing->SetActive(true);
}

void BannerShade::OnDisable() {
  if (auto o = shade.lock())
    o->SetActive(false);
}

void BannerShade::OnDestroy() {
  if (auto o = shade.lock())
    GetEngine().Destroy(*o);
}

}  // namespace quarzel
