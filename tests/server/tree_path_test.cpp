/*
 * Tests how tree paths are parsed, how JSON values turn into rows and back, and how JSON bodies
 * are screened. The path tests fix which keys and depths are legal. The row tests build on that,
 * since each leaf's path must follow the same rules. The body tests cover the checks on raw text,
 * where the error code tells excessive nesting from bad syntax.
 */
#include "server/storage/tree_path.h"

#include <gtest/gtest.h>

#include "server/core/api_error.h"
#include "server/storage/json_body.h"
#include "server/storage/tree_rows.h"

namespace quarzel::server {
namespace {

TEST(TreePathTest, AcceptsAndRefusesKeys) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The empty text is valid and stands for the root. The control-character literal is split in two
  // because a hex escape would otherwise swallow the "b" as another digit. The last two cases sit
  // on either side of the key length limit, which counts bytes.
  const Case cases[] = {
      {"", true},
      {"users", true},
      {"users/Ab3xYz/Matches/3155378975999999999", true},
      {"users/\xC3\xA9l\xC3\xA8ve", true},  // UTF-8 letters
      {"users/..", false},
      {"../users", false},
      {"users/./x", false},
      {"users//x", false},
      {"users/", false},
      {"/users", false},
      {"users/a\x01"
       "b",
       false},
      {"users/a\x7F", false},
      {"users/a.b", false},
      {"users/a$b", false},
      {"users/a#b", false},
      {"users/a[0]", false},
      {"users/\xC3", false},          // truncated UTF-8
      {"users/\xED\xA0\x80", false},  // surrogate
      {std::string(TreePath::maxKeyBytes, 'k'), true},
      {std::string(TreePath::maxKeyBytes + 1, 'k'), false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto path = TreePath::Parse(c.text, error);
    EXPECT_EQ(path.has_value(), c.valid) << "path: " << c.text << " error: " << error;
    if (!c.valid) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(TreePathTest, RefusesPathsDeeperThanTheLimit) {
  // Starts at one key, so the loop adds maxDepth - 1 more. If the limit were 3, "a/a/a" would pass
  // and "a/a/a/a" would fail.
  std::string text = "a";
  for (std::size_t i = 1; i < TreePath::maxDepth; ++i)
    text += "/a";
  std::string error;
  EXPECT_TRUE(TreePath::Parse(text, error));
  EXPECT_FALSE(TreePath::Parse(text + "/a", error));
}

TEST(TreePathTest, AncestorsAndText) {
  std::string error;
  const TreePath path = *TreePath::Parse("users/u1/coins", error);
  EXPECT_EQ(path.Text(), "users/u1/coins");
  // Ancestors run from the top down and include neither the root nor the path itself.
  EXPECT_EQ(path.AncestorTexts(), (std::vector<std::string>{"users", "users/u1"}));
  EXPECT_TRUE(path.StartsWith(*TreePath::Parse("users/u1", error)));
  // The prefix test goes key by key: "users/u" is a prefix of the text, but `u` is not the key
  // `u1`.
  EXPECT_FALSE(path.StartsWith(*TreePath::Parse("users/u", error)));
}

// Row values are JSON text, so the number 12 and the string "12" differ by their quotes. Nulls and
// empty objects leave no row.
TEST(TreeRowsTest, FlattenKeepsNumbersAndStringsApart) {
  std::string error;
  const TreePath base = *TreePath::Parse("users/u1", error);
  const auto value = nlohmann::json::parse(
      R"({"coins":12,"digits":"12","big":3155378975999999999,"neg":-7,"f":1.5,"b":true,"n":null,"e":{},"arr":["x","y"]})");
  const std::vector<TreeRow> rows = TreeRows::Flatten(base, value);
  std::map<std::string, std::string> byPath;
  for (const TreeRow& row : rows)
    byPath[row.path] = row.value;
  EXPECT_EQ(byPath.at("users/u1/coins"), "12");
  EXPECT_EQ(byPath.at("users/u1/digits"), "\"12\"");
  // This is above 2^53 (9007199254740992), so a trip through a double would change its digits.
  EXPECT_EQ(byPath.at("users/u1/big"), "3155378975999999999");
  EXPECT_EQ(byPath.at("users/u1/neg"), "-7");
  EXPECT_EQ(byPath.at("users/u1/f"), "1.5");
  EXPECT_EQ(byPath.at("users/u1/b"), "true");
  EXPECT_EQ(byPath.at("users/u1/arr/1"), "\"y\"");
  EXPECT_EQ(byPath.count("users/u1/n"), 0u);
  EXPECT_EQ(byPath.count("users/u1/e"), 0u);

  const nlohmann::json back = TreeRows::Assemble(base, rows);
  EXPECT_EQ(back["coins"], 12);
  EXPECT_TRUE(back["digits"].is_string());
  EXPECT_EQ(back["big"].get<std::uint64_t>(), 3155378975999999999ULL);
  // Arrays are stored under their indexes as keys, and come back as an object rather than an
  // array.
  EXPECT_EQ(back["arr"], (nlohmann::json{{"0", "x"}, {"1", "y"}}));
}

TEST(TreeRowsTest, FlattenRefusesBadKeysAndDepth) {
  std::string error;
  const TreePath base = *TreePath::Parse("users/u1", error);
  // In turn: a key holding the path separator, a parent reference, an empty key and a control
  // character.
  for (const char* body : {R"({"a/b":1})", R"({"..":1})", R"({"":1})", R"({"a\u0001":1})"}) {
    EXPECT_THROW(TreeRows::Flatten(base, nlohmann::json::parse(body)), ApiError) << body;
  }
  // Wraps the value in maxDepth keys; the two keys of the base path then push the leaf past the
  // limit.
  nlohmann::json deep = 1;
  for (std::size_t i = 0; i < TreePath::maxDepth; ++i)
    deep = nlohmann::json{{"k", deep}};
  EXPECT_THROW(TreeRows::Flatten(base, deep), ApiError);
  // A bare number at the root has no key to be stored under.
  EXPECT_THROW(TreeRows::Flatten(TreePath(), nlohmann::json(5)), ApiError);
}

TEST(JsonBodyTest, RefusesDeepNestingBeforeParsing) {
  // The object, the array and the inner object make 3; the brackets inside the string don't count.
  EXPECT_EQ(JsonBody::NestingDepth(R"({"a":[1,{"b":"[[[["}]})"), 3u);
  // The brackets balance, so only the depth check against 32 can refuse this body.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  try {
    JsonBody::Parse(deep, 32);
    FAIL() << "accepted a deep body";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.Code(), "TooDeep");
  }
  // These nest at most one level, so they pass the depth check and fail as syntax. The last one
  // holds the byte 0xFF, which is not valid in UTF-8.
  for (const char* bad : {"{", "not json", "{\"a\":}", "\"\xFF\""}) {
    try {
      JsonBody::Parse(bad, 32);
      FAIL() << "accepted " << bad;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.Code(), "InvalidJson") << bad;
    }
  }
}

}  // namespace
}  // namespace quarzel::server
