/*
 * Asks the player to confirm leaving the game. Build makes the panel and binds its two buttons to
 * the handler on the same root object. Yes passes the request to the device service, while No only
 * hides the overlay again through the screen manager.
 */
#include "app/screens/quit_screen_handler.h"

#include "app/game_screen.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/services/device_services.h"

namespace quarzel {

GameObject& QuitScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "QuitScreen", true);
  auto& h = root.AddComponent<QuitScreenHandler>();
  GameObject& panel = ui::Panel(root, "Panel", {0, 0}, {600, 420});
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.25;
  // The panel grows from 60 percent to full size in a quarter of a second; z stays at 1
  // throughout.
  anim.StartingValue = {0.6F, 0.6F, 1};
  anim.EndingValue = {1, 1, 1};
  ui::AddText(panel, "Title", "Quit Quarzel?", {0, 120}, {520, 70}, 42, true,
              ui::TextRole::OnPanel);
  ui::AddText(panel, "Message", "Your settings are kept for next time.", {0, 40}, {520, 60}, 26,
              false, ui::TextRole::Muted);
  Bind<QuitScreenHandler>(
      ui::AddButton(panel, "YesButton", "Yes", {-130, -100}, {220, 96}, ui::ButtonStyle::Danger), h,
      [](QuitScreenHandler& s) { s.OnYesButtonClick(); });
  Bind<QuitScreenHandler>(ui::AddButton(panel, "NoButton", "No", {130, -100}, {220, 96}), h,
                          [](QuitScreenHandler& s) { s.OnNoButtonClick(); });
  return root;
}

// With no device service nothing closes: the overlay stays up and only the button sound plays.
void QuitScreenHandler::OnYesButtonClick() {
  if (Services().device != nullptr)
    Services().device->Quit();
  ButtonSound();
}

void QuitScreenHandler::OnNoButtonClick() {
  Hide(GameScreens::QuitScreen);
  ButtonSound();
}

}  // namespace quarzel
