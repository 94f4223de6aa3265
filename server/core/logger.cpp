/*
 * Builds each log line as a JSON object with time, level and event, adds the caller's fields and
 * writes it to stderr. The on/off switch is atomic and read without the lock; the mutex covers
 * just the write, so lines from several threads do not interleave.
 */
#include "server/core/logger.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "server/core/json_text.h"

namespace quarzel::server {
namespace {

std::atomic<bool> enabled{true};
std::mutex outputMutex;

std::string UtcNow() {
  // One reading of the clock serves both parts, so the seconds and the milliseconds belong
  // together.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(millis));
  return buffer;
}

}  // namespace

void Logger::SetEnabled(bool on) {
  enabled = on;
}

void Logger::Log(const std::string& level, const std::string& event, nlohmann::json fields) {
  if (!enabled)
    return;
  nlohmann::json line = {{"ts", UtcNow()}, {"level", level}, {"event", event}};
  // The default `{}` makes a null value, not an object, and adds nothing.
  if (fields.is_object()) {
    for (auto& [key, value] : fields.items())
      line[key] = std::move(value);
  }
  const std::string text = DumpJson(line) + "\n";
  std::lock_guard lock(outputMutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace quarzel::server
