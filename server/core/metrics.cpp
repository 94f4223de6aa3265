/*
 * Keeps named series of labelled numbers in memory and renders them as one text page. Writers find
 * or create their series through Get and add to a value under one mutex, which Render takes as
 * well. Hot paths instead hold an atomic handed out by FastCounter, and Render adds it to the
 * plain value with the same labels.
 */
#include "server/core/metrics.h"

#include <sstream>

namespace quarzel::server {
namespace {

const std::map<std::string, std::string>& HelpTexts() {
  static const std::map<std::string, std::string> texts = {
      {"quarzel_http_requests_total", "HTTP requests answered, by route, method and status."},
      {"quarzel_http_request_duration_seconds_sum", "Total time spent answering HTTP requests."},
      {"quarzel_http_request_duration_seconds_count", "HTTP requests timed."},
      {"quarzel_websocket_connections", "Open WebSocket connections, by service."},
      {"quarzel_signin_throttled_total", "Sign-in attempts refused by the rate limit."},
      {"quarzel_push_delivered_total", "Push messages delivered to connected devices."},
      {"quarzel_room_connections", "Connections of the room service, by region."},
      {"quarzel_rooms", "Rooms of the room service, by region."},
      {"quarzel_room_players", "Players in rooms, by region."},
      {"quarzel_room_messages_relayed_total",
       "Remote calls and networked-object creations relayed, by region."},
      {"quarzel_room_messages_refused_total",
       "Room-service messages refused, by cause (error code, or Flooding)."},
      {"quarzel_chat_connections", "Signed-in chat connections."},
      {"quarzel_chat_messages_total", "Chat messages accepted, by kind (public, private)."},
      {"quarzel_chat_refusals_total", "Chat requests refused, by cause."},
  };
  return texts;
}

}  // namespace

// Needs the mutex held by the caller, as it may insert into the map. An empty type marks a new
// series; the first use fixes type and help, and a later call with another type leaves them as
// they are.
Metrics::Series& Metrics::Get(const std::string& name, const std::string& type) {
  Series& s = series[name];
  if (s.type.empty()) {
    s.type = type;
    const auto it = HelpTexts().find(name);
    // A name with no entry in the table gets itself as help text.
    s.help = it == HelpTexts().end() ? name : it->second;
  }
  return s;
}

void Metrics::CountRequest(const std::string& route, const std::string& method, int status,
                           double seconds) {
  const std::string labels =
      "route=\"" + route + "\",method=\"" + method + "\",status=\"" + std::to_string(status) + "\"";
  std::lock_guard lock(mutex);
  Get("quarzel_http_requests_total", "counter").values[labels] += 1;
  // Sum and count share the route label, so dividing them gives the mean: requests of 0.25 s and
  // 0.5 s leave 0.75 and 2, or 0.375 s each.
  Get("quarzel_http_request_duration_seconds_sum", "counter").values["route=\"" + route + "\""] +=
      seconds;
  Get("quarzel_http_request_duration_seconds_count", "counter").values["route=\"" + route + "\""] +=
      1;
}

void Metrics::Increment(const std::string& name, const std::string& labels, double by) {
  std::lock_guard lock(mutex);
  Get(name, "counter").values[labels] += by;
}

void Metrics::AddGauge(const std::string& name, const std::string& labels, double delta) {
  std::lock_guard lock(mutex);
  Get(name, "gauge").values[labels] += delta;
}

std::shared_ptr<std::atomic<std::int64_t>> Metrics::FastCounter(const std::string& name,
                                                                const std::string& labels) {
  std::lock_guard lock(mutex);
  auto& counter = Get(name, "counter").fast[labels];
  // New labels start with a null pointer; the caller then shares ownership of the atomic made
  // here.
  if (!counter)
    counter = std::make_shared<std::atomic<std::int64_t>>(0);
  return counter;
}

std::string Metrics::Render() const {
  std::ostringstream out;
  std::lock_guard lock(mutex);
  for (const auto& [name, s] : series) {
    out << "# HELP " << name << ' ' << s.help << "\n# TYPE " << name << ' ' << s.type << '\n';
    // Works on a copy, since adding the atomics to the stored values would count them again at the
    // next render. With 3 stored and 4 in the atomic, each render gives 7.
    std::map<std::string, double> values = s.values;
    for (const auto& [labels, counter] : s.fast)
      values[labels] += static_cast<double>(counter->load(std::memory_order_relaxed));
    for (const auto& [labels, value] : values) {
      out << name;
      if (!labels.empty())
        out << '{' << labels << '}';
      out << ' ' << value << '\n';
    }
  }
  return out.str();
}

}  // namespace quarzel::server
