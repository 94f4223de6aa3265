/*
 * Builds a notice panel that waits at a hidden height and slides to its shown height and back.
 * Show fills in icon and text, fires the display trigger and schedules Hide on the calling
 * behaviour; Hide fires the opposite trigger. The panel's objects are held weakly, so steps whose
 * object is gone are skipped.
 */
#include "app/ui/message_panel.h"

#include "app/ads/ads_manager.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/animator.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/easing.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

constexpr float kHiddenY = 820;
constexpr double kSlide = 0.25;

}  // namespace

void MessagePanel::Build(GameObject& screen, MessagePanelOptions opts) {
  options = opts;
  GameObject& panel = ui::Panel(screen, "MessagePanel", {0, kHiddenY}, {640, 120});
  // A notice, not a dialog: presses reach the controls it overlaps.
  panel.GetComponent<Image>()->raycastTarget = false;
  Animator& animator = panel.AddComponent<Animator>();
  animator.unscaledTime = true;
  // Makes a pose function for a clip. Time is capped at kSlide, so a slide from 820 to 430 stays
  // at 430 from 0.25 seconds on.
  auto slide = [](float from, float to) {
    return [from, to](GameObject& o, double t) {
      const float k = static_cast<float>(
          Evaluate(Ease::easeOutQuad, static_cast<float>(std::min(1.0, t / kSlide))));
      o.transform.localPosition.y = from + (to - from) * k;
    };
  };
  // Equal ends pin the panel at the hidden height.
  animator.AddClip(AnimationClip{"hidden", 0.01, false, slide(kHiddenY, kHiddenY)});
  // The clips copy this height, so changing options.shownY after Build does not move the panel.
  const float shownY = options.shownY;
  animator.AddClip(AnimationClip{"displayMessage", kSlide, false, slide(kHiddenY, shownY)});
  animator.AddClip(AnimationClip{"hideMessage", kSlide, false, slide(shownY, kHiddenY)});
  // Trigger and clip share one name, which IsShown relies on.
  animator.AddTransition("displayMessage", "displayMessage");
  animator.AddTransition("hideMessage", "hideMessage");
  animator.Play("hidden");
  messageAnimatior = panel.Handle();
  errorSprite = ui::IconPicture(ui::Icon::Error);
  successSprite = ui::IconPicture(ui::Icon::Success);
  float textX = 0;
  float textW = 600;
  // The icon spans x -298 to -226, so the text narrows to -209 to 301; without an icon it runs
  // from -300 to 300.
  if (options.hasIcon) {
    messageIcon = ui::AddImage(panel, "Icon", {-262, 0}, {72, 72}, errorSprite).Object().Handle();
    textX = 46;
    textW = 510;
  }
  messageText =
      ui::AddText(panel, "Text", "", {textX, 0}, {textW, 100}, 26, true, ui::TextRole::OnPanel)
          .Object()
          .Handle();
}

Animator* MessagePanel::GetAnimator() const {
  auto o = messageAnimatior.lock();
  return o ? o->GetComponent<Animator>() : nullptr;
}

void MessagePanel::Show(Behaviour& owner, bool error, const std::string& text) {
  Show(owner, error ? errorSprite : successSprite, text, options.hideAfter);
}

void MessagePanel::Show(Behaviour& owner, PicturePtr icon, const std::string& text,
                        double hideAfter) {
  if (options.hidesBanner) {
    if (auto* ads = AdsManager::Instance())
      ads->HideBannerAd();
  }
  if (Animator* animator = GetAnimator()) {
    // A hide request still waiting would otherwise compete with the new message.
    animator->ResetTrigger("hideMessage");
    animator->SetTrigger("displayMessage");
  }
  if (auto iconObject = messageIcon.lock()) {
    if (auto* image = iconObject->GetComponent<Image>())
      image->picture = std::move(icon);
  }
  if (auto label = messageText.lock()) {
    if (auto* t = label->GetComponent<Text>())
      t->text = text;
  }
  shownText = text;
  // Gives each message its full delay: with 4 seconds, a second message shown at second 3 stays
  // until 7 instead of being hidden at 4 by the first one's call.
  if (options.cancelsPendingHide)
    owner.CancelInvoke("HideMessage");
  // The delayed call keeps a plain pointer, so this panel must outlive it and stay at the same
  // address.
  MessagePanel* self = this;
  owner.Invoke("HideMessage", hideAfter, [self] { self->Hide(); });
}

void MessagePanel::Hide() {
  if (options.hidesBanner) {
    if (auto* ads = AdsManager::Instance())
      ads->DisplayBannerAd();
  }
  if (Animator* animator = GetAnimator()) {
    animator->ResetTrigger("displayMessage");
    animator->SetTrigger("hideMessage");
  }
}

bool MessagePanel::IsShown() const {
  const Animator* animator = GetAnimator();
  if (animator == nullptr)
    return false;
  // The waiting trigger counts too, so the answer is already true right after Show, before the
  // animator has changed clips.
  return animator->CurrentClip() == "displayMessage" || animator->IsTriggerSet("displayMessage");
}

const std::string& MessagePanel::CurrentText() const {
  return shownText;
}

}  // namespace quarzel
