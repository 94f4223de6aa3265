#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarzel {

// A sound in memory: signed 16-bit PCM, interleaved when `channels` is 2.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  int channels = 1;
  std::vector<std::int16_t> samples;

  double Length() const {
    if (sampleRate <= 0 || channels <= 0)
      return 0.0;
    return static_cast<double>(samples.size()) / channels / sampleRate;
  }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace quarzel
