// What player-written text may hold, and how names fold their case.
#include "server/core/text_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarzel::server {
namespace {

TEST(TextRulesTest, FoldCaseMakesNamesThatDifferOnlyInCaseAlike) {
  struct Case {
    std::string text;
    std::string folded;
  };
  const Case cases[] = {
      {"ALBA", "alba"},
      {"Alba", "alba"},
      {"alba", "alba"},
      {"\xC3\x89MILE", "\xC3\xA9mile"},                          // ÉMILE
      {"\xC3\x89mile", "\xC3\xA9mile"},                          // Émile
      {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},  // ПРИ
      {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"},  // ΣΟΦ
      {"Player_42-x", "player_42-x"},                            // digits and marks stay
      {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD"},  // 你好 has no case
      {"\xF0\x9F\x81\xA3", "\xF0\x9F\x81\xA3"},                  // a domino tile
      {"", ""},
      // Bytes that are not UTF-8 are kept as they are, the letters around them folded.
      {"A\xFFZ", "a\xFFz"},
      {"X\xC3", "x\xC3"},                  // cut short
      {"\xC0\x81Q", "\xC0\x81q"},          // overlong
      {"\xED\xA0\x80Z", "\xED\xA0\x80z"},  // a surrogate
      {"\x80\x80Q", "\x80\x80q"},          // continuation bytes alone
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextRules::FoldCase(c.text), c.folded) << c.text;
  EXPECT_NE(TextRules::FoldCase("emile"), TextRules::FoldCase("\xC3\x89mile"))
      << "an accent is not a case";
}

TEST(TextRulesTest, FindDisallowedNamesTheFirstControlOrDirectionCharacter) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<char32_t> found;
  };
  const Case cases[] = {
      {"plain", "hello, world", std::nullopt},
      {"empty", "", std::nullopt},
      {"NUL", std::string("a\0b", 3), U'\0'},
      {"CR LF", "a\r\nb", U'\r'},
      {"TAB", "a\tb", U'\t'},
      {"ESC", "\x1B[2J", U'\x1B'},
      {"U+001F", "\x1F", U'\x1F'},
      {"space", " ", std::nullopt},
      {"tilde", "~", std::nullopt},
      {"DEL", "\x7F", U'\x7F'},
      {"U+0080", "\xC2\x80", U'\x80'},
      {"C1 next line", "\xC2\x85", U'\x85'},
      {"U+009F", "\xC2\x9F", U'\x9F'},
      {"no-break space", "\xC2\xA0", std::nullopt},
      {"LRE", "\xE2\x80\xAA", U'\u202A'},
      {"RLO", "abc\xE2\x80\xAE", U'\u202E'},
      {"narrow no-break space", "\xE2\x80\xAF", std::nullopt},
      {"U+2065", "\xE2\x81\xA5", std::nullopt},
      {"LRI", "\xE2\x81\xA6", U'\u2066'},
      {"PDI", "\xE2\x81\xA9", U'\u2069'},
      {"U+206A", "\xE2\x81\xAA", std::nullopt},
      {"zero-width joiner", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", std::nullopt},
      {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", std::nullopt},
      {"the first of two", "x\xE2\x80\xAEy\n", U'\u202E'},
      // Bytes that are not UTF-8 are no characters: the UTF-8 check is the caller's.
      {"a lone 0x85 byte", "a\x85z", std::nullopt},
      {"an overlong NUL", "\xC0\x80", std::nullopt},
      {"a control after a bad byte", "\xFF\n", U'\n'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextRules::FindDisallowed(c.text), c.found) << c.name;
}

TEST(TextRulesTest, CodePointNameIsTheUnicodeNotation) {
  EXPECT_EQ(TextRules::CodePointName(U'\0'), "U+0000");
  EXPECT_EQ(TextRules::CodePointName(U'\u202E'), "U+202E");
  EXPECT_EQ(TextRules::CodePointName(U'\U0001F063'), "U+1F063");
}

}  // namespace
}  // namespace quarzel::server
