#include "tools/virelle_sandbox/connection_caps.h"

#include <gtest/gtest.h>

namespace virelle {
namespace {

TEST(ConnectionCaps, EachAddressHasItsShareWithinTheOverallCap) {
  ConnectionCaps caps(/*overall=*/3, /*perAddress=*/2);
  enum class Step { Admit, Release };
  const struct {
    Step step;
    const char* address;
    bool admitted;  // for Admit
    std::size_t openFromAddress;
    std::size_t open;
  } steps[] = {
      {Step::Admit, "10.0.0.1", true, 1, 1},
      {Step::Admit, "10.0.0.1", true, 2, 2},
      {Step::Admit, "10.0.0.1", false, 2, 2},  // its share is taken
      {Step::Admit, "10.0.0.2", true, 1, 3},   // another address still has room
      {Step::Admit, "10.0.0.3", false, 0, 3},  // the overall cap holds for a fresh address
      {Step::Release, "10.0.0.1", false, 1, 2},
      {Step::Admit, "10.0.0.3", true, 1, 3},   // the freed place goes to whoever comes
      {Step::Admit, "10.0.0.1", false, 1, 3},  // under its share, but the server is full
      {Step::Release, "10.0.0.2", false, 0, 2},
      {Step::Admit, "10.0.0.1", true, 2, 3},
      {Step::Release, "10.0.0.9", false, 0, 3},  // never admitted: nothing to give back
      {Step::Release, "10.0.0.1", false, 1, 2},
      {Step::Release, "10.0.0.1", false, 0, 1},
      {Step::Release, "10.0.0.1", false, 0, 1},  // one release too many takes no other place
      {Step::Admit, "10.0.0.1", true, 1, 2},
  };
  int number = 0;
  for (const auto& s : steps) {
    ++number;
    if (s.step == Step::Admit) {
      EXPECT_EQ(caps.Admit(s.address), s.admitted) << "step " << number;
    } else {
      caps.Release(s.address);
    }
    EXPECT_EQ(caps.OpenFrom(s.address), s.openFromAddress) << "step " << number;
    EXPECT_EQ(caps.Open(), s.open) << "step " << number;
  }
}

}  // namespace
}  // namespace virelle
