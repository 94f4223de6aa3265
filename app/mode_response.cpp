/*
 * Recolours one image or text for the stored theme, and swaps the image's picture where that is
 * wanted.
 */
#include "app/mode_response.h"

#include "app/preference_manager.h"
#include "app/shell_names.h"
#include "app/ui_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

void ModeResponse::Apply() {
  const std::string mode = PreferenceManager::Mode();
  const bool dark = mode == names::kDark;
  // A mode that is neither name leaves the object as it is.
  if (!dark && mode != names::kLight)
    return;
  if (uiType == UIType::Text) {
    if (auto* text = Object().GetComponent<Text>())
      text->color = dark ? darkModeColor : lightModeColor;
    return;
  }
  if (auto* image = Object().GetComponent<Image>()) {
    const UIManager* ui = UIManager::Instance();
    // The accent tint is applied even when changeBackground is off; without a UIManager it falls
    // back to a default Color.
    image->color = ui != nullptr ? ui->getSelectedColor() : Color{};
    if (changeBackground && spriteFor && image->Deferred()) {
      // Art made on first draw stays so.
      image->SetPictureSource([make = spriteFor, dark] { return make(dark); });
    } else if (changeBackground && spriteFor) {
      // spriteFor wins over the two fixed sprites when both are set.
      image->picture = spriteFor(dark);
    } else if (changeBackground) {
      image->picture = dark ? darkModeSprite : lightModeSprite;
    }
  }
}

}  // namespace quarzel
