#include "platform/engine/text_input.h"

#include <array>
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

void TextInput::SetText(std::string value) {
  if (value == text) {
    Refresh();
    return;
  }
  text = std::move(value);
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
  std::string next = text;
  for (char32_t c : DecodeUtf8(utf8)) {
    const std::size_t length = Utf8Length(next);
    if (characterLimit > 0 && length >= static_cast<std::size_t>(characterLimit))
      break;
    const std::string saved = std::exchange(text, next);
    const bool ok = Accepts(c, length);
    text = saved;
    if (ok)
      AppendUtf8(next, c);
  }
  SetText(std::move(next));
}

void TextInput::Backspace() {
  if (text.empty())
    return;
  std::string next = text;
  PopUtf8(next);
  SetText(std::move(next));
}

void TextInput::EndEdit() {
  if (!focused)
    return;
  focused = false;
  if (GetEngine().FocusedInput() == this)
    GetEngine().Focus(nullptr);
  onEndEdit.Raise(text);
}

void TextInput::OnClick() {
  focused = true;
  GetEngine().Focus(this);
}

void TextInput::Refresh() {
  if (auto shown = textComponent.lock()) {
    if (auto* label = shown->GetComponent<Text>()) {
      label->text = contentType == ContentType::Password || contentType == ContentType::Pin
                        ? std::string(Utf8Length(text), '*')
                        : text;
    }
  }
  if (auto shownHint = hint.lock())
    shownHint->SetActive(text.empty());
}

}  // namespace quarzel
