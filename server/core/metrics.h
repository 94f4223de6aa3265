#pragma once

#include <map>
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
  std::string Render() const;

 private:
  struct Series {
    std::string help;
    std::string type;
    std::map<std::string, double> values;  // label text → value
  };
  Series& Get(const std::string& name, const std::string& type);

  mutable std::mutex mutex;
  std::map<std::string, Series> series;
};

}  // namespace quarzel::server
