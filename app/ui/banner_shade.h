#pragma once

#include <memory>

#include "platform/engine/behaviour.h"
#include "platform/engine/picture.h"

namespace quarzel {

class GameObject;

// Sits on a dialog's dimming layer. The ad banner draws on a canvas above the screens,
// so while the layer is on, a shade of the same colour lies on the banner (as its own
// child, shown only while the banner is) and keeps presses from it: a dialog dims and
// blocks everything behind it, the banner included.
class BannerShade : public Behaviour {
 public:
  Color color{8, 10, 16, 170};

  // Where the banner lives; the ads manager builds it.
  static constexpr const char* kBannerPath = "AdsCanvas/Banner";

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::weak_ptr<GameObject> shade;
};

}  // namespace quarzel
