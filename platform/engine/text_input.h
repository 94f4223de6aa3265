#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/event.h"
#include "platform/engine/input.h"
#include "platform/engine/selectable.h"

namespace quarzel {

class GameObject;
class Text;

// A one-line text field. Pressing it gives it the keyboard focus; typed text is
// filtered by the content type and the character limit and goes in at the caret, which
// the arrow, Home and End keys move. `textComponent` shows the text (stars for a
// password) and, while focused, a blinking caret; `hint` shows while it is empty;
// `focusFrame` shows while the field has the focus. With `selectAllOnFocus` a press
// that gives the focus selects the whole text, so what is typed next replaces it.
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
  std::weak_ptr<GameObject> focusFrame;
  bool selectAllOnFocus = false;
  // Half a blink: the caret shows this long, then hides this long.
  double blinkSeconds = 0.53;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  const std::string& GetText() const { return text; }
  void SetText(std::string value);
  bool IsFocused() const { return focused; }
  // The caret, in characters from the start.
  std::size_t Caret() const { return caret; }
  bool AllSelected() const { return allSelected; }
  bool CaretShown() const { return focused && caretShown; }

  // Keyboard, sent by the engine to the focused field.
  void TypeText(std::string_view utf8);
  void Backspace();
  // Delete, Left, Right, Home and End (Backspace too); other keys do nothing.
  void EditKey(Key key);
  void EndEdit();

  void OnClick() override;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  friend class Engine;
  bool Accepts(char32_t c, std::size_t position) const;
  void Refresh();
  // Replaces the text after an edit, keeping the caret where the edit left it.
  void Edited(const std::u32string& next, std::size_t caretAfter);
  // The caret shows at once after any change, then blinks on.
  void RestartBlink();
  void Blink();
  std::string text;
  std::size_t caret = 0;
  bool focused = false;
  bool allSelected = false;
  bool caretShown = false;
};

std::string_view ToName(TextInput::ContentType type);
std::optional<TextInput::ContentType> ContentTypeFromName(std::string_view name);

}  // namespace quarzel
