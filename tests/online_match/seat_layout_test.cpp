#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/presentation/player_icon.h"
#include "platform/engine/game_object.h"
#include "tests/online_match/two_devices.h"

namespace quarzel::testing {
namespace {

// Where every hand and icon sits, as the index of the seat whose place it took when the
// table was built (seat 1 bottom, seat 2 top, seat 3 left, seat 4 right).
struct Layout {
  std::array<int, 4> hands;
  std::array<int, 4> icons;
};

struct Places {
  std::array<Vec3, 4> hands;
  std::array<float, 4> handScales;
  std::array<Vec3, 4> icons;
  std::array<Vec3, 4> panels;
};

Places Read(const TableRefs& refs) {
  Places p{};
  for (std::size_t s = 0; s < 4; ++s) {
    const SeatView& seat = refs.seats[s];
    auto slot = seat.slots.at(1).lock();
    p.hands[s] = slot->transform.localPosition;
    p.handScales[s] = slot->transform.localScale.x;
    p.icons[s] = seat.icon.lock()->Object().transform.localPosition;
    p.panels[s] = seat.panel.lock()->transform.localPosition;
  }
  return p;
}

bool Same(Vec3 x, Vec3 y) {
  return x.x == y.x && x.y == y.y && x.z == y.z;
}

// The local seat's hand goes "out" (to the bottom), the others stay "in"; the icons go "up"
// (their own places) or "down" (across: icons 1 and 2 trade places, 3 and 4 trade places),
// each row as the seat layout table gives it. Laid out one after another, each layout
// replaces the one before; a name that is not a seat changes nothing.
TEST(SeatLayout, EachLocalSeatLaysOutHandsAndIconsByTheTable) {
  Relay relay;
  Device device(relay, 1);
  auto& refs = device.Manager().Presenter()->Refs();
  const Places built = Read(refs);
  const struct {
    const char* seat;
    Layout expected;
  } rows[] = {
      {"PLAYER1", {{0, 1, 2, 3}, {0, 1, 2, 3}}}, {"PLAYER2", {{1, 0, 2, 3}, {1, 0, 3, 2}}},
      {"PLAYER3", {{1, 1, 0, 3}, {1, 1, 2, 2}}}, {"PLAYER4", {{1, 1, 2, 0}, {1, 1, 2, 2}}},
      {"PLAYER5", {{1, 1, 2, 0}, {1, 1, 2, 2}}}, {"", {{1, 1, 2, 0}, {1, 1, 2, 2}}},
      {"PLAYER2", {{1, 0, 2, 3}, {1, 0, 3, 2}}}, {"PLAYER1", {{0, 1, 2, 3}, {0, 1, 2, 3}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("local seat ") + row.seat);
    device.Manager().SetPosition(row.seat);
    const Places now = Read(refs);
    for (std::size_t s = 0; s < 4; ++s) {
      SCOPED_TRACE("seat " + std::to_string(s + 1));
      const auto hand = static_cast<std::size_t>(row.expected.hands[s]);
      const auto icon = static_cast<std::size_t>(row.expected.icons[s]);
      EXPECT_TRUE(Same(now.hands[s], built.hands[hand]));
      EXPECT_EQ(now.handScales[s], built.handScales[hand]);
      EXPECT_TRUE(Same(now.icons[s], built.icons[icon]));
      EXPECT_TRUE(Same(now.panels[s], built.panels[icon]));
    }
  }
}

// Leaving the room lays the table out for seat 1 again, so the next room starts as built.
TEST(SeatLayout, ResetGameLaysTheTableOutAsBuilt) {
  Relay relay;
  Device device(relay, 1);
  auto& refs = device.Manager().Presenter()->Refs();
  const Places built = Read(refs);
  device.Manager().SetPosition("PLAYER2");
  device.Manager().ResetGame();
  const Places now = Read(refs);
  for (std::size_t s = 0; s < 4; ++s) {
    EXPECT_TRUE(Same(now.hands[s], built.hands[s]));
    EXPECT_TRUE(Same(now.icons[s], built.icons[s]));
  }
}

}  // namespace
}  // namespace quarzel::testing
