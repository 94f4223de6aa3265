/*
 * Builds the about overlay and answers its buttons. Build creates the handler with the controls
 * and binds each click to it; the link buttons then go through OpenLink, and the share button
 * through the share sheet. Both report their result in one text object, found again by its path,
 * so names given in Build matter later. Enabling the screen empties that text.
 */
#include "app/screens/about_us_screen_handler.h"

#include "app/game_screen.h"
#include "app/ports/share_sheet.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/services/device_services.h"

namespace quarzel {

GameObject& AboutUsScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "AboutUsScreen", true);
  auto& h = root.AddComponent<AboutUsScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  // The screen grows from half to full size in 0.3 seconds; the third scale component stays at 1
  // throughout.
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0.5F, 0.5F, 1};
  anim.EndingValue = {1, 1, 1};
  GameObject& panel = ui::Panel(root, "Panel", {0, 0}, {640, 900});
  ui::AddText(panel, "Title", "About Quarzel", {0, 380}, {500, 80}, 44, true,
              ui::TextRole::OnPanel);
  ui::AddText(panel, "Body",
              "Quarzel is a double-six dominoes game in which multiples of five score. Play "
              "the robots offline, stake coins in master mode, or meet friends online.",
              {0, 230}, {560, 200}, 27, false, ui::TextRole::OnPanel);
  ui::AddText(panel, "Version", "Version 0.1", {0, 110}, {400, 40}, 22, false, ui::TextRole::Muted);
  Bind<AboutUsScreenHandler>(
      ui::AddButton(panel, "PrivacyPolicyButton", "Privacy policy", {0, 10}, {460, 96},
                    ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Lock)),
      h, [](AboutUsScreenHandler& s) { s.OnPrivacyPolicyButtonClick(); });
  Bind<AboutUsScreenHandler>(
      ui::AddButton(panel, "MoreGamesButton", "More games", {0, -110}, {460, 96},
                    ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Chat)),
      h, [](AboutUsScreenHandler& s) { s.OnMoreGamesButtonClick(); });
  Bind<AboutUsScreenHandler>(
      ui::AddButton(panel, "ShareButton", "Share Quarzel", {0, -230}, {460, 96},
                    ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Share)),
      h, [](AboutUsScreenHandler& s) { s.OnShareButtonClick(); });
  // Starts empty; its name and its parent's must match the path "Panel/Notice" used to find it.
  ui::AddText(panel, "Notice", "", {0, -345}, {580, 90}, 22, true, ui::TextRole::OnPanel);
  Bind<AboutUsScreenHandler>(ui::AddButton(panel, "CloseButton", "", {260, 380}, {80, 80},
                                           ui::ButtonStyle::Icon, ui::IconPicture(ui::Icon::Close)),
                             h, [](AboutUsScreenHandler& s) { s.OnCloseButtonClick(); });
  return root;
}

void AboutUsScreenHandler::OnEnable() {
  // Removes a message left from an earlier visit.
  Notice("");
}

void AboutUsScreenHandler::Notice(const std::string& text) {
  // A missing object is ignored, but one that is found must carry a Text component, since that
  // pointer is not tested.
  if (GameObject* o = Object().Find("Panel/Notice"))
    o->GetComponent<Text>()->text = text;
}

void AboutUsScreenHandler::OpenLink(const std::string& url) {
  // Device services may be absent; that is handled like a browser that did not open.
  DeviceServices* device = Services().device;
  // A browser may open behind the game, or not at all: either way the player is told
  // where the page is.
  if (device != nullptr && device->OpenUrl(url))
    Notice("Opening in your browser: " + url);
  else
    Notice("No browser could be opened. The page is at " + url);
}

void AboutUsScreenHandler::OnCloseButtonClick() {
  Hide(GameScreens::AboutUsScreen);
  ButtonSound();
}

void AboutUsScreenHandler::OnPrivacyPolicyButtonClick() {
  OpenLink(Services().settings.privacyPolicyUrl);
  ButtonSound();
}

void AboutUsScreenHandler::OnMoreGamesButtonClick() {
  OpenLink(Services().settings.messagingChannelUrl);
  ButtonSound();
}

void AboutUsScreenHandler::OnShareButtonClick() {
  // The sheet's answer becomes the notice. With the clipboard version, the clipboard gets
  // "Quarzel", a line break and the store page address, and the notice quotes the address alone.
  // Without a share sheet the old notice stays.
  if (Services().share != nullptr)
    Notice(Services().share->Share("Quarzel", Services().settings.storePageUrl));
  ButtonSound();
}

}  // namespace quarzel
