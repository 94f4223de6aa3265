/*
 * Picks the per-user data folder by trying environment variables in order and then the password
 * database. It only builds a path; nothing is created here.
 */
#include "platform/storage/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quarzel {

namespace {

// Unset and empty variables both come back as an empty string, so callers need one test.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::filesystem::path DefaultDataDirectory() {
  const std::string overridden = Environment("QUARZEL_DATA_DIR");
  if (!overridden.empty()) {
    return std::filesystem::path(overridden);
  }

  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  const std::filesystem::path xdg = Environment("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.is_absolute()) {
    return xdg / "quarzel";
  }

  std::string home = Environment("HOME");
  // The account's entry in the password database stands in when HOME is unset or empty.
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
      home = entry->pw_dir;
    }
  }
  if (home.empty()) {
    return std::filesystem::path("quarzel-data");
  }
  return std::filesystem::path(home) / ".local" / "share" / "quarzel";
}

}  // namespace quarzel
