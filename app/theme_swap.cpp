#include "app/theme_swap.h"

#include "app/preference_manager.h"
#include "app/shell_names.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

void ThemeSwap::Apply() {
  const std::string mode = PreferenceManager::Mode();
  const bool dark = mode == names::kDark;
  if (!dark && mode != names::kLight)
    return;
  if (auto* image = Object().GetComponent<Image>()) {
    image->color = dark ? darkColor : lightColor;
    if (pictureFor && image->Deferred()) {
      // Art made on first draw stays so: made when next drawn, not on every screen a
      // theme change reaches.
      image->SetPictureSource([make = pictureFor, dark] { return make(dark); });
    } else if (pictureFor) {
      image->picture = pictureFor(dark);
    } else if (lightPicture || darkPicture) {
      image->picture = dark ? darkPicture : lightPicture;
    }
  }
  if (auto* text = Object().GetComponent<Text>())
    text->color = dark ? darkColor : lightColor;
}

}  // namespace quarzel
