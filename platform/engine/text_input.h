#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/event.h"
#include "platform/engine/selectable.h"

namespace quarzel {

class GameObject;
class Text;

// A one-line text field. Pressing it gives it the keyboard focus; typed text is
// filtered by the content type and the character limit. `textComponent` shows the
// text (dots for a password), `hint` shows while it is empty.
class TextInput : public Selectable {
 public:
  enum class ContentType {
    Standard,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin
  };

  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;  // 0: no limit
  std::weak_ptr<GameObject> textComponent;
  std::weak_ptr<GameObject> hint;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  const std::string& GetText() const { return text; }
  void SetText(std::string value);
  bool IsFocused() const { return focused; }

  // Keyboard, sent by the engine to the focused field.
  void TypeText(std::string_view utf8);
  void Backspace();
  void EndEdit();

  void OnClick() override;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  friend class Engine;
  bool Accepts(char32_t c, std::size_t position) const;
  void Refresh();
  std::string text;
  bool focused = false;
};

std::string_view ToName(TextInput::ContentType type);
std::optional<TextInput::ContentType> ContentTypeFromName(std::string_view name);

}  // namespace quarzel
