/*
 * Reads and writes lobby widgets through weak references, so an object that is gone or was never
 * set reads as empty text and ignores writes.
 */
#include "online/lobby/lobby_texts.h"

#include "platform/engine/game_object.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"

namespace quarzel {

std::string GetText(const std::weak_ptr<GameObject>& object) {
  auto o = object.lock();
  if (!o)
    return "";
  // An input field is preferred over a Text on the same object; SetText looks in the same order,
  // so both reach the same component.
  if (auto* input = o->GetComponent<TextInput>())
    return input->GetText();
  if (auto* text = o->GetComponent<Text>())
    return text->text;
  return "";
}

void SetText(const std::weak_ptr<GameObject>& object, const std::string& text) {
  auto o = object.lock();
  if (!o)
    return;
  if (auto* input = o->GetComponent<TextInput>())
    input->SetText(text);
  else if (auto* label = o->GetComponent<Text>())
    label->text = text;
}

void SetActive(const std::weak_ptr<GameObject>& object, bool active) {
  if (auto o = object.lock())
    o->SetActive(active);
}

}  // namespace quarzel
