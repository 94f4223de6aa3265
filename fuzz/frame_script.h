#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarzel::fuzz {

// One line of a fuzz input that drives several WebSocket connections: "<n><text>" has
// connection n send the frame <text>, "x<n>" drops connection n (a new one takes its
// place). Lines that are neither are skipped.
struct FrameEvent {
  std::size_t connection = 0;
  bool drop = false;
  std::string text;
};

// The events of `data` for connections 0 to `connections` - 1 (at most 10), in order.
std::vector<FrameEvent> ReadFrameScript(const std::uint8_t* data, std::size_t size,
                                        std::size_t connections);

// Plays the events of `data` on `harness`, which has Frame(connection, text) and
// Drop(connection).
template <typename Harness>
void PlayFrameScript(Harness& harness, const std::uint8_t* data, std::size_t size,
                     std::size_t connections) {
  for (const FrameEvent& event : ReadFrameScript(data, size, connections)) {
    if (event.drop)
      harness.Drop(event.connection);
    else
      harness.Frame(event.connection, event.text);
  }
}

}  // namespace quarzel::fuzz
