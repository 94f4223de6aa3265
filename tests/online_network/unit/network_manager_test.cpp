/*
 * Tests how the network manager keeps a connection, on simulated time: an attempt, a check about
 * three seconds later, and a fresh attempt if the connection is still missing. The tests step the
 * engine in 0.1 s frames and play the service through the fake transport's log. The connected flag
 * depends on both the connected event and what the service reports, so the helpers change the two
 * together while the check cases set them apart. StartManager comes before any event, since it
 * creates the manager that registers the handlers.
 */
#include "online/network/network_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_manager.h"
#include "platform/engine/engine.h"
#include "tests/online_network/unit/fake_room_transport.h"
#include "tests/online_network/unit/recording_shells.h"

namespace quarzel {
namespace {

using testing::FakeRoomTransport;
using testing::RecordingShell;

constexpr double kStep = 0.1;

class NetworkManagerTest : public ::testing::Test {
 protected:
  // Not part of SetUp, so that a test can set `shell.stored` before the manager reads it.
  void StartManager() {
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    network = &engine.CreateObject("NetworkManager")
                   .AddComponent<NetworkManager>(std::make_unique<FakeRoomTransport>(log, engine),
                                                 shell, "eu");
    // A frame of zero length gets the first attempt under way at engine time 0.
    engine.Frame(0);
  }
  void RunFor(double seconds) {
    // The 1e-9 absorbs rounding in the summed steps, so 9.5 s is 95 frames and not 96. A part of a
    // step counts as a whole one: 6.05 s runs 61 frames.
    for (double t = 0; t < seconds - 1e-9; t += kStep)
      engine.Frame(kStep);
  }
  // The service accepts the latest attempt.
  void Accept(const std::string& region) {
    // The state changes before the event is raised, here and in Drop, so a handler that asks
    // IsConnected gets the new answer.
    log.connected = true;
    log.handlers.connected(region);
  }
  void Drop(const std::string& cause) {
    log.connected = false;
    log.handlers.disconnected(cause);
  }

  Engine engine;
  FakeRoomTransport::Log log;
  RecordingShell shell;
  GameManager* game = nullptr;
  NetworkManager* network = nullptr;
};

TEST_F(NetworkManagerTest, AttemptsEveryThreeSecondsUntilConnected) {
  StartManager();
  ASSERT_EQ(log.connects.size(), 1u);
  EXPECT_TRUE(game->tryToConnectToRoomServer);
  EXPECT_FALSE(game->connectedToRoomServer);
  // With one extra frame per round the attempts fall near 0, 3.1, 6.2 and 9.3 s, so four fit into
  // 9.5 s.
  RunFor(9.5);
  ASSERT_EQ(log.connects.size(), 4u);
  // The check runs after the frame's updates, so the next attempt starts one frame later.
  for (std::size_t i = 1; i < log.connectTimes.size(); ++i) {
    const double gap = log.connectTimes[i] - log.connectTimes[i - 1];
    EXPECT_GE(gap, 3.0 - 1e-6) << i;
    EXPECT_LE(gap, 3.0 + kStep + 1e-6) << i;
  }

  Accept("eu");
  EXPECT_TRUE(game->connectedToRoomServer);
  EXPECT_EQ(game->serverName, "eu");
  EXPECT_EQ(shell.marksRefreshed, 1);
  EXPECT_EQ(shell.loadingHidden, 1);
  // Long enough for several checks, none of which may start an attempt.
  RunFor(12);
  EXPECT_EQ(log.connects.size(), 4u) << "no attempt while connected";
  EXPECT_TRUE(game->tryToConnectToRoomServer);
}

TEST_F(NetworkManagerTest, HungAttemptIsGivenUpAtTheCheck) {
  StartManager();
  // Stops just short of the check at 3 s; the 0.3 s further down covers the check and the frame
  // after it.
  RunFor(2.9);
  EXPECT_EQ(log.cancels, 0);
  EXPECT_EQ(log.connects.size(), 1u);
  RunFor(0.3);
  EXPECT_EQ(log.cancels, 1);
  EXPECT_EQ(log.connects.size(), 2u) << "a fresh attempt follows at once";
}

// What the 3-second check does with each combination of the event and the service state.
struct CheckCase {
  // Also used as the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool connectedEvent;    // the connected event arrived before the check
  bool serviceConnected;  // the service reports a connection at the check
  bool flagAfter;         // connectedToRoomServer after the check
  bool newAttempt;        // the keeper starts another attempt right after the check
};

class ConnectionCheck : public NetworkManagerTest,
                        public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ConnectionCheck, FlagsFollowTheService) {
  const CheckCase c = GetParam();
  StartManager();
  RunFor(1);
  if (c.connectedEvent)
    Accept("eu");
  // Comes after Accept, which sets the flag to true, so that the case's own value is what the
  // check finds.
  log.connected = c.serviceConnected;
  // Ends at 3.2 s, past the first check and the frame that may start a new attempt, but long
  // before a second check.
  RunFor(2.2);
  EXPECT_EQ(game->connectedToRoomServer, c.flagAfter);
  EXPECT_EQ(log.connects.size(), c.newAttempt ? 2u : 1u);
}

// The last two cases pull event and service apart: a connection that was announced but is gone
// loses its flag, and one that the service reports without the event is still given up and tried
// again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionCheck,
    ::testing::Values(CheckCase{"Connected", true, true, true, false},
                      CheckCase{"NeverConnected", false, false, false, true},
                      CheckCase{"EventButServiceLost", true, false, false, true},
                      CheckCase{"ServiceUpButNoEventYet", false, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkManagerTest, DisconnectedEventClearsFlagsAndReconnectsNextFrame) {
  StartManager();
  Accept("us");
  // Passes one check and stops before the next, so the drop happens while a check is pending.
  RunFor(5);
  ASSERT_EQ(log.connects.size(), 1u);
  Drop("ServerShutdown");
  EXPECT_FALSE(game->connectedToRoomServer);
  EXPECT_FALSE(game->tryToConnectToRoomServer);
  EXPECT_EQ(shell.disconnectNotices, 1);
  engine.Frame(kStep);
  EXPECT_EQ(log.connects.size(), 2u);
  EXPECT_TRUE(game->tryToConnectToRoomServer);
  // The next attempt keeps the full interval even though the old check was scheduled.
  RunFor(2.8);
  // The second attempt began near 5.1 s and its check is due near 8.1 s. This point is 7.9 s,
  // still before it, and the next one is 8.3 s, just after it.
  EXPECT_EQ(log.connects.size(), 2u);
  RunFor(0.4);
  EXPECT_EQ(log.connects.size(), 3u);
}

TEST_F(NetworkManagerTest, DefaultRegionIsStoredOnceAndThenUsed) {
  StartManager();
  RunFor(6.5);
  ASSERT_EQ(log.connects.size(), 3u);
  EXPECT_EQ(shell.stored, "eu");
  // The first attempt writes the default and later ones find it stored, so the count stays at one.
  EXPECT_EQ(shell.stores, 1);
  for (const std::string& region : log.connects)
    EXPECT_EQ(region, "eu");
}

TEST_F(NetworkManagerTest, StoredRegionIsUsedAsIs) {
  shell.stored = "asia";
  StartManager();
  ASSERT_EQ(log.connects.size(), 1u);
  EXPECT_EQ(log.connects[0], "asia");
  EXPECT_EQ(shell.stores, 0);
}

TEST_F(NetworkManagerTest, UnknownStoredRegionFallsBackToTheDefault) {
  shell.stored = "mars";
  StartManager();
  // The refusal makes the manager give up the stored "mars", and the attempt that follows uses
  // "eu".
  log.handlers.refused("UnknownRegion", "no such region");
  RunFor(3.2);
  ASSERT_EQ(log.connects.size(), 2u);
  EXPECT_EQ(log.connects[1], "eu");
  EXPECT_EQ(shell.stored, "eu");
}

TEST_F(NetworkManagerTest, RegionChangeDisconnectsWaitsThenConnectsToTheNewRegion) {
  StartManager();
  Accept("eu");
  log.lingerQueries = 3;  // the service takes a few frames to report the disconnection
  ASSERT_TRUE(network->ChangeRegion("asia"));
  EXPECT_EQ(shell.loadingShown, 1);
  EXPECT_EQ(shell.stored, "asia");
  EXPECT_EQ(log.disconnects, 1);
  EXPECT_EQ(log.connects.size(), 1u) << "no connect while still connected";
  // Ends at the first new connect. The bound of five frames keeps the loop finite if none comes.
  for (int i = 0; i < 5 && log.connects.size() == 1u; ++i)
    engine.Frame(kStep);
  ASSERT_EQ(log.connects.size(), 2u);
  EXPECT_EQ(log.connects[1], "asia");
  Accept("asia");
  EXPECT_EQ(game->serverName, "asia");
  // Once for each of the two accepted connections.
  EXPECT_EQ(shell.loadingHidden, 2);
  EXPECT_EQ(shell.marksRefreshed, 2);
}

TEST_F(NetworkManagerTest, RegionChangeWhileNotConnectedChangesNothing) {
  shell.stored = "eu";
  StartManager();
  EXPECT_FALSE(network->ChangeRegion("us"));
  // A refused change must leave the stored region alone, or the next attempt would go to "us".
  EXPECT_EQ(shell.stored, "eu");
  EXPECT_EQ(shell.loadingShown, 0);
  EXPECT_EQ(log.disconnects, 0);
}

TEST_F(NetworkManagerTest, PingsOnlyWhileConnectedAndKeepsTheRoundTrip) {
  StartManager();
  RunFor(5);
  EXPECT_EQ(log.pings, 0);
  Accept("eu");
  RunFor(6.05);
  // The range leaves room for where the first ping falls within the 61 frames.
  EXPECT_GE(log.pings, 3);
  EXPECT_LE(log.pings, 4);
  log.handlers.roundTrip(42);
  EXPECT_EQ(network->RoundTripMs(), 42);
  const int before = log.pings;
  Drop("ClientRequest");
  log.connected = false;
  engine.Frame(kStep);
  // The new attempt is not accepted, so these four seconds must add no ping.
  RunFor(4);
  EXPECT_EQ(log.pings, before);
}

TEST_F(NetworkManagerTest, SecondCopyDestroysItselfAndNeverConnects) {
  StartManager();
  // A log of its own keeps the second copy's connects apart from those of the first.
  FakeRoomTransport::Log second;
  engine.CreateObject("NetworkManager2")
      .AddComponent<NetworkManager>(std::make_unique<FakeRoomTransport>(second, engine), shell,
                                    "eu");
  RunFor(4);
  EXPECT_TRUE(second.connects.empty());
  EXPECT_EQ(NetworkManager::Instance(), network);
}

}  // namespace
}  // namespace quarzel
