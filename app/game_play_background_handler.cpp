#include "app/game_play_background_handler.h"

#include <map>
#include <memory>

#include "app/preference_manager.h"
#include "app/shell_names.h"
#include "engine/presentation/table_presenter.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"

namespace quarzel {
namespace {

PicturePtr Felt(art::ArtTheme theme) {
  return TablePresenter::Felt(theme);
}

}  // namespace

void GamePlayBackgroundHandler::Apply() {
  const std::string mode = PreferenceManager::Mode();
  if (mode != names::kDark && mode != names::kLight)
    return;
  const bool dark = mode == names::kDark;
  pixelsPerUnitMultiplier = dark ? 1.0F : 3.0F;
  // Made when the table is first drawn in this theme, not when the game starts.
  if (auto* image = Object().GetComponent<Image>())
    image->SetPictureSource(
        [dark] { return Felt(dark ? art::ArtTheme::Dark : art::ArtTheme::Light); });
}

}  // namespace quarzel
