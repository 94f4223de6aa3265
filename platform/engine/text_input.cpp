/*
 * Edits a UTF-8 string while the caret is counted in decoded characters, not bytes. A click takes
 * the focus; typed text then passes through TypeText and keys through EditKey, and both hand
 * edited text to Edited, which stores it, redraws and raises onValueChanged. Refresh is the one
 * place that copies the state to the label, hint and focus frame, so a change of text, caret,
 * selection or focus must be followed by it. EndEdit releases the focus and reports the final
 * text.
 */
#include "platform/engine/text_input.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/text.h"
#include "platform/engine/utf8.h"

namespace quarzel {
namespace {

constexpr std::array<std::pair<TextInput::ContentType, std::string_view>, 8> kTypeNames{{
    {TextInput::ContentType::Standard, "Standard"},
    {TextInput::ContentType::IntegerNumber, "IntegerNumber"},
    {TextInput::ContentType::DecimalNumber, "DecimalNumber"},
    {TextInput::ContentType::Alphanumeric, "Alphanumeric"},
    {TextInput::ContentType::Name, "Name"},
    {TextInput::ContentType::EmailAddress, "EmailAddress"},
    {TextInput::ContentType::Password, "Password"},
    {TextInput::ContentType::Pin, "Pin"},
}};

bool IsAsciiAlnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string_view ToName(TextInput::ContentType type) {
  for (const auto& [t, n] : kTypeNames) {
    if (t == type)
      return n;
  }
  return "Standard";
}

std::optional<TextInput::ContentType> ContentTypeFromName(std::string_view name) {
  for (const auto& [t, n] : kTypeNames) {
    if (n == name)
      return t;
  }
  return std::nullopt;
}

void TextInput::Start() {
  Refresh();
}

void TextInput::OnDisable() {
  if (focused)
    EndEdit();
}

// Setting the same text raises no event and keeps the caret, while new text puts it at the end.
// The value is stored as given, without Accepts or characterLimit.
void TextInput::SetText(std::string value) {
  allSelected = false;
  if (value == text) {
    caret = std::min(caret, Utf8Length(text));
    Refresh();
    return;
  }
  text = std::move(value);
  caret = Utf8Length(text);
  Refresh();
  onValueChanged.Raise(text);
}

void TextInput::Edited(const std::u32string& next, std::size_t caretAfter) {
  std::string encoded;
  for (char32_t c : next)
    AppendUtf8(encoded, c);
  allSelected = false;
  RestartBlink();
  // Typing that leaves the text as it was, such as a letter refused by an IntegerNumber field,
  // raises no event, though the caret still shows afresh.
  if (encoded == text) {
    caret = std::min(caretAfter, next.size());
    Refresh();
    return;
  }
  text = std::move(encoded);
  caret = std::min(caretAfter, next.size());
  Refresh();
  onValueChanged.Raise(text);
}

bool TextInput::Accepts(char32_t c, std::size_t position) const {
  if (c < 0x20 || c == 0x7F)
    return false;  // control characters never enter a field
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Name:
    case ContentType::Password:
      return true;
    case ContentType::IntegerNumber:
      // A minus goes in only at the start and only once: with the caret at 0, "12" becomes "-12",
      // and a second minus is refused.
      return (c >= '0' && c <= '9') ||
             (c == '-' && position == 0 && text.find('-') == std::string::npos);
    case ContentType::Pin:
      return c >= '0' && c <= '9';
    case ContentType::DecimalNumber:
      return (c >= '0' && c <= '9') || (c == '.' && text.find('.') == std::string::npos) ||
             (c == '-' && position == 0 && text.find('-') == std::string::npos);
    case ContentType::Alphanumeric:
      return IsAsciiAlnum(c);
    case ContentType::EmailAddress:
      return IsAsciiAlnum(c) ||
             std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.@").find(c) != std::u32string_view::npos;
  }
  return false;
}

void TextInput::TypeText(std::string_view utf8) {
  // A selected text is replaced by what is typed.
  std::u32string next = allSelected ? std::u32string() : DecodeUtf8(text);
  std::size_t at = allSelected ? 0 : std::min(caret, next.size());
  for (char32_t c : DecodeUtf8(utf8)) {
    if (characterLimit > 0 && next.size() >= static_cast<std::size_t>(characterLimit))
      break;
    // The checks look at the text as it is so far.
    std::string current;
    for (char32_t k : next)
      AppendUtf8(current, k);
    // Accepts reads the member text, so the text built so far stands in for it during the check:
    // "1.2.3" typed into an empty DecimalNumber field gives "1.23". The old text is put back so
    // that Edited can tell whether anything changed.
    const std::string saved = std::exchange(text, current);
    const bool ok = Accepts(c, at);
    text = saved;
    if (ok)
      next.insert(next.begin() + static_cast<std::ptrdiff_t>(at++), c);
  }
  Edited(next, at);
}

void TextInput::Backspace() {
  EditKey(Key::Backspace);
}

void TextInput::EditKey(Key key) {
  std::u32string chars = DecodeUtf8(text);
  const std::size_t at = std::min(caret, chars.size());
  const bool selection = allSelected && !chars.empty();
  switch (key) {
    case Key::Backspace:
    case Key::Delete:
      if (selection) {
        Edited(std::u32string(), 0);
      } else if (key == Key::Backspace && at > 0) {
        chars.erase(at - 1, 1);
        Edited(chars, at - 1);
      } else if (key == Key::Delete && at < chars.size()) {
        chars.erase(at, 1);
        Edited(chars, at);
      }
      return;
    case Key::Left:
      // Leaving a selection jumps to its end on that side, 0 for Left and the length for Right,
      // rather than moving one step.
      caret = selection ? 0 : (at > 0 ? at - 1 : 0);
      break;
    case Key::Right:
      caret = selection ? chars.size() : std::min(at + 1, chars.size());
      break;
    case Key::Home:
      caret = 0;
      break;
    case Key::End:
      caret = chars.size();
      break;
    default:
      return;
  }
  allSelected = false;
  RestartBlink();
  Refresh();
}

void TextInput::EndEdit() {
  if (!focused)
    return;
  // Cleared before the calls below, so an EndEdit reached again from Focus or from a listener
  // returns at once and onEndEdit is raised once.
  focused = false;
  allSelected = false;
  CancelInvoke("Blink");
  Refresh();
  if (GetEngine().FocusedInput() == this)
    GetEngine().Focus(nullptr);
  onEndEdit.Raise(text);
}

void TextInput::OnClick() {
  // A press on a field already focused keeps its caret and selection.
  if (!focused) {
    allSelected = selectAllOnFocus && !text.empty();
    caret = Utf8Length(text);
  }
  focused = true;
  GetEngine().Focus(this);
  RestartBlink();
  Refresh();
}

void TextInput::RestartBlink() {
  // Blink books its own next call, so the pending one is cancelled first; otherwise two chains
  // would run and the caret would flip too often.
  CancelInvoke("Blink");
  caretShown = true;
  // One timed call per half blink, and none while nothing blinks (unfocused, or a
  // selection shown instead of the caret): the caret alone asks for frames.
  if (focused && !allSelected)
    Invoke("Blink", blinkSeconds, [this] { Blink(); });
}

void TextInput::Blink() {
  caretShown = !caretShown;
  Refresh();
  Invoke("Blink", blinkSeconds, [this] { Blink(); });
}

void TextInput::Refresh() {
  const bool hidden = contentType == ContentType::Password || contentType == ContentType::Pin;
  if (auto shown = textComponent.lock()) {
    if (auto* label = shown->GetComponent<Text>()) {
      label->text = hidden ? std::string(Utf8Length(text), '*') : text;
      label->selected = focused && allSelected;
      int mark = -1;
      if (focused && caretShown && !allSelected) {
        // The caret's byte in the shown text.
        std::size_t bytes = 0;
        if (hidden) {
          // Each star is one byte, so the caret's count serves as the byte offset; in plain text
          // "é" can take two bytes, so caret 1 after it means byte 2.
          bytes = caret;
        } else {
          const std::u32string chars = DecodeUtf8(text);
          std::string head;
          for (std::size_t i = 0; i < std::min(caret, chars.size()); ++i)
            AppendUtf8(head, chars[i]);
          bytes = head.size();
        }
        mark = static_cast<int>(bytes);
      }
      label->caret = mark;
    }
  }
  if (auto shownHint = hint.lock())
    shownHint->SetActive(text.empty());
  if (auto frame = focusFrame.lock())
    frame->SetActive(focused);
}

}  // namespace quarzel
