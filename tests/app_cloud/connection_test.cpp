#include <chrono>

#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

using ConnectionKeeper = CloudShellApp;

// The app connects at start, notices the server going away, and is connected again
// within one attempt period once the server is back on the same port.
TEST_F(ConnectionKeeper, ReconnectsWithinThreeSecondsOfTheServerReturning) {
  ToMainMenuConnected();
  StopServer();
  ASSERT_TRUE(Until([this] { return !Game().connectedToRoomServer; }, 10));
  EXPECT_FALSE(services().room->IsConnected());
  StartServer();
  ASSERT_TRUE(server->Started());
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(Until([this] { return Game().connectedToRoomServer; }, 10));
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count();
  // One attempt every 3 s; a little slack for the handshake on a loaded machine.
  EXPECT_LE(took, 3.5);
}

}  // namespace
}  // namespace quarzel::test
