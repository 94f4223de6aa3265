#pragma once

#include <memory>
#include <string>

namespace quarzel {

class GameObject;

// The text shown by the Text or TextInput on the object; empty when it has neither.
std::string GetText(const std::weak_ptr<GameObject>& object);
void SetText(const std::weak_ptr<GameObject>& object, const std::string& text);
void SetActive(const std::weak_ptr<GameObject>& object, bool active);

}  // namespace quarzel
