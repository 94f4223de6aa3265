/*
 * Pins the conversion between dollar texts and whole cents in both directions, using tables of
 * accepted, refused and formatted amounts.
 */
#include "tools/virelle_sandbox/money.h"

#include <gtest/gtest.h>

namespace virelle {
namespace {

TEST(SandboxMoney, ParsesDollarTexts) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> cents;
  };
  // A dot needs digits on both sides and at most two after it. One cent above kMaxCents is
  // refused, and the twenty-digit text would not even fit 64 bits.
  const Case cases[] = {
      {"5", 500},
      {"2.5", 250},
      {"0.01", 1},
      {"12.50", 1250},
      {"0", 0},
      {"1000000000", kMaxCents},
      {"1000000000.01", std::nullopt},
      {"", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"1.234", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1,5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDollars(c.text), c.cents) << '"' << c.text << '"';
  }
}

TEST(SandboxMoney, FormatsShortestDecimal) {
  // A trailing zero is dropped but an inner one stays: 1005 gives 10.05.
  const std::pair<std::int64_t, const char*> cases[] = {
      {250, "2.5"}, {100, "1"}, {1, "0.01"}, {1005, "10.05"}, {0, "0"}, {-150, "-1.5"}};
  for (const auto& [cents, text] : cases) {
    EXPECT_EQ(FormatDollars(cents), text);
  }
}

}  // namespace
}  // namespace virelle
