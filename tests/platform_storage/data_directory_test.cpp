/*
 * Checks the order in which DefaultDataDirectory() consults QUARZEL_DATA_DIR, XDG_DATA_HOME and
 * HOME. Each table row sets or clears all three through a guard, makes the call, and lets the
 * guard restore the environment before the next row.
 */
#include "platform/storage/data_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarzel {
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
 public:
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // Copied into a string because setenv or unsetenv may invalidate the pointer from getenv;
    // nullopt records that the variable was unset, which differs from empty.
    saved.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
    if (value == nullptr) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value, 1);
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(DataDirectoryTest, PicksTheFirstUsableSource) {
  struct Case {
    const char* dataDir;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An empty first variable counts as unset and a relative XDG path is passed over; only
  // QUARZEL_DATA_DIR is used without a "quarzel" suffix.
  const Case cases[] = {
      {"/tmp/q", "/x/data", "/home/a", "/tmp/q"},
      {nullptr, "/x/data", "/home/a", "/x/data/quarzel"},
      {"", "/x/data", "/home/a", "/x/data/quarzel"},
      {nullptr, "relative/data", "/home/a", "/home/a/.local/share/quarzel"},
      {nullptr, nullptr, "/home/a", "/home/a/.local/share/quarzel"},
  };
  for (const auto& c : cases) {
    EnvironmentGuard guard;
    guard.Set("QUARZEL_DATA_DIR", c.dataDir);
    guard.Set("XDG_DATA_HOME", c.xdg);
    guard.Set("HOME", c.home);
    EXPECT_EQ(DefaultDataDirectory(), std::filesystem::path(c.expected)) << c.expected;
  }
}

}  // namespace
}  // namespace quarzel
