/*
 * Fills one chat row from a message, skipping any part whose object or component is gone.
 */
#include "backend/chat/message_show_component.h"

#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

void MessageShowComponent::msjShowComponent(const Messages& shown) {
  // The tag is compared as exact text. With any other tag the sender's name keeps the colour it
  // had, while the stripe takes the public one.
  const bool isPublic = shown.publicMessage == "Public";
  const bool isPrivate = shown.publicMessage == "Private";
  if (auto o = sender.lock()) {
    if (auto* text = o->GetComponent<Text>()) {
      text->text = shown.sender;
      if (isPublic)
        text->color = publicColor;
      else if (isPrivate)
        text->color = privateColor;
    }
  }
  if (auto o = message.lock()) {
    if (auto* text = o->GetComponent<Text>())
      text->text = shown.messsage;
  }
  // The row's marker stripe, when it has one, takes the colour too.
  if (GameObject* stripe = Object().Find("Stripe")) {
    if (auto* image = stripe->GetComponent<Image>())
      image->color = isPrivate ? privateColor : publicColor;
  }
}

}  // namespace quarzel
