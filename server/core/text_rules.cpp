/*
 * Walks UTF-8 text one character at a time to validate it, search it for disallowed characters or
 * fold its letter case. The three scans share Decode, which reports a malformed byte as length 0,
 * and each settles what that means: FindDisallowed skips the byte, FoldCase copies it and IsUtf8
 * fails. FoldCase also writes characters back, through Lower and Encode.
 */
#include "server/core/text_rules.h"

#include <locale.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cwctype>

namespace quarzel::server {
namespace {

// One UTF-8 character at `at`: its code point and length, or length 0 for a byte that does
// not start a well-formed character.
struct Decoded {
  char32_t c = 0;
  std::size_t length = 0;
};

// The lead byte gives the length and the top bits, then each continuation byte adds six more: C3
// 89 gives 3, then (3 << 6) | 9 = 0xC9. `at` must lie inside the text.
Decoded Decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80)
    return {first, 1};
  std::size_t length = 0;
  char32_t c = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2;
    c = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    c = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    c = first & 0x07;
  } else {
    return {};
  }
  // A character cut off by the end of the text counts as malformed; the loop below relies on this
  // test to stay in bounds.
  if (at + length > text.size())
    return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return {};
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by length. A value below its entry is an overlong form: C0 AF decodes to 0x2F, less
  // than 0x80, and is refused.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return {};
  return {c, length};
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The C library's Unicode case tables, whatever locale the process runs in. nullptr where
// the C.UTF-8 locale is missing: then only ASCII letters fold.
locale_t UnicodeLocale() {
  // Made once, on first use, and kept for the life of the process; C++ makes the initialisation of
  // a local static thread-safe.
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!made)
      made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    return made;
  }();
  return locale;
}

char32_t Lower(char32_t c) {
  if (c < 0x80)
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  const locale_t locale = UnicodeLocale();
  if (!locale)
    return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

}  // namespace

bool TextRules::Disallowed(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

std::optional<char32_t> TextRules::FindDisallowed(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded d = Decode(text, at);
    if (d.length == 0) {
      // Moves on by one byte, so that a well-formed character right after a bad byte is still
      // examined.
      ++at;
      continue;
    }
    if (Disallowed(d.c))
      return d.c;
    at += d.length;
  }
  return std::nullopt;
}

std::string TextRules::FoldCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded d = Decode(text, at);
    if (d.length == 0) {
      folded += text[at];
      ++at;
      continue;
    }
    // The lower-case form may take a different number of bytes, so the character is encoded anew
    // instead of patched in place.
    Encode(Lower(d.c), folded);
    at += d.length;
  }
  return folded;
}

bool TextRules::IsUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded d = Decode(text, at);
    if (d.length == 0)
      return false;
    at += d.length;
  }
  return true;
}

std::string TextRules::CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

}  // namespace quarzel::server
