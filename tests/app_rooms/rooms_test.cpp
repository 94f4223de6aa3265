#include <string>

#include "engine/game_manager.h"
#include "online/network/network_manager.h"
#include "online/rooms/room_listing_manager.h"
#include "tests/app_rooms/room_devices.h"

namespace quarzel::test {
namespace {

constexpr const char* kLobby = "Canvas/OnlineMultiplayerScreen/";
constexpr const char* kPublicPanel = "Canvas/OnlineMultiplayerScreen/CreatePublicRoomPanel/Panel/";

using Rooms = TwoDevices;

TEST_F(Rooms, SmokeBothConnected) {
  OpenLobby(*a);
  OpenLobby(*b);
  EXPECT_TRUE(a->Active(std::string(kLobby) + "RoomsPanel/NoRoomsText"));
  a->wallet.coins = 100;
  ASSERT_TRUE(Press(*a, std::string(kLobby) + "CreatePublicRoomButton"));
  ASSERT_TRUE(Type(*a, std::string(kPublicPanel) + "EntryFeeInput", "10"));
  ASSERT_TRUE(Press(*a, std::string(kPublicPanel) + "CreateButton"));
  ASSERT_TRUE(Until([this] { return InRoom(*a); }, 10));
}

}  // namespace
}  // namespace quarzel::test
