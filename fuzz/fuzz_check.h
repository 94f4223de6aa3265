#pragma once

#include <cstdio>
#include <cstdlib>

namespace quarzel::fuzz {

// An invariant the code under test must keep for every input: a broken one stops the run
// like a crash, so libFuzzer keeps the input that broke it.
inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace quarzel::fuzz
