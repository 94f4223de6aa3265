/*
 * Cuts a fuzz input into lines and turns each into a send or a drop for one connection, passing
 * over lines that name none.
 */
#include "fuzz/frame_script.h"

#include <string_view>

namespace quarzel::fuzz {

std::vector<FrameEvent> ReadFrameScript(const std::uint8_t* data, std::size_t size,
                                        std::size_t connections) {
  std::vector<FrameEvent> events;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // A non-digit gives `connections` itself, so the one `< connections` test refuses it along with
  // digits that are too high: with 3 connections, 'a' gives 3 and '7' gives 7.
  const auto connection = [&](char c) -> std::size_t {
    return c >= '0' && c <= '9' ? static_cast<std::size_t>(c - '0') : connections;
  };
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line.size() >= 2 && line[0] == 'x' && connection(line[1]) < connections)
      events.push_back({connection(line[1]), true, {}});
    else if (!line.empty() && connection(line[0]) < connections)
      events.push_back({connection(line[0]), false, std::string(line.substr(1))});
  }
  return events;
}

}  // namespace quarzel::fuzz
