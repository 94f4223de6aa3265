#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quarzel::server {

// Counters and gauges rendered in the Prometheus text exposition format.
class Metrics {
 public:
  void CountRequest(const std::string& route, const std::string& method, int status,
                    double seconds);
  void Increment(const std::string& name, const std::string& labels = "", double by = 1);
  void AddGauge(const std::string& name, const std::string& labels, double delta);
  // A counter for a hot path: the caller adds to the returned atomic without taking the
  // metrics lock, and Render reads it. The same name and labels give the same counter.
  std::shared_ptr<std::atomic<std::int64_t>> FastCounter(const std::string& name,
                                                         const std::string& labels);
  std::string Render() const;

 private:
  struct Series {
    std::string help;
    std::string type;
    std::map<std::string, double> values;                                    // label text → value
    std::map<std::string, std::shared_ptr<std::atomic<std::int64_t>>> fast;  // label text → count
  };
  Series& Get(const std::string& name, const std::string& type);

  mutable std::mutex mutex;
  std::map<std::string, Series> series;
};

}  // namespace quarzel::server
