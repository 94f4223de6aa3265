// The WebSocket layer against peers that stop reading, and who may open a socket.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/raw_connection.h"
#include "tests/server/support/room_server.h"
#include "tests/server/support/ws_client.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string UpgradeRequest(const std::string& target, const std::string& extraHeaders = "") {
  return "GET " + target +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
         extraHeaders + "\r\n";
}

// A client's text frame, masked with the all-zero key (so the payload goes as it is).
std::string ClientFrame(const std::string& text) {
  std::string frame(1, static_cast<char>(0x81));
  const std::size_t size = text.size();
  if (size < 126) {
    frame += static_cast<char>(0x80 | size);
  } else if (size <= 0xFFFF) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((size >> shift) & 0xFF);
  }
  frame += std::string(4, '\0');
  return frame + text;
}

// A room member that never reads: a raw socket with a small receive buffer that sends its
// upgrade and its room request and then only waits.
class NonReader {
 public:
  NonReader(std::uint16_t port, const std::string& roomRequest) : socket(port, "127.0.0.1", 16384) {
    // A client sends frames only once the upgrade is answered.
    socket.Send(UpgradeRequest("/rooms?region=eu"));
    socket.ReadUntilClosed(300ms);
    socket.Send(ClientFrame(roomRequest));
  }
  RawConnection& Socket() { return socket; }

 private:
  RawConnection socket;
};

json Rpc(const std::string& text, int repeats) {
  json args = json::array();
  for (int i = 0; i < repeats; ++i)
    args.push_back(text);
  return {{"op", "rpc"}, {"viewId", 2}, {"method", "Flood"}, {"target", "others"}, {"args", args}};
}

RoomLimits Unthrottled() {
  RoomLimits limits;
  limits.messagesPerSecond = 1e9;
  limits.messageBurst = 1e9;
  limits.addressMessagesPerSecond = 1e9;
  limits.addressMessageBurst = 1e9;
  return limits;
}

// Joins `name` once its creator (which does not read its answer) has made it.
void JoinWhenMade(RoomPeer& peer, const std::string& name) {
  bool joined = false;
  EXPECT_TRUE(Eventually(
      [&] {
        peer.Send({{"op", "joinRoom"}, {"name", name}});
        const std::optional<json> answer = peer.Socket().Receive(2s);
        joined = answer && (*answer)["op"] == "joinedRoom";
        return joined || !answer || (*answer)["code"] != "RoomNotFound";
      },
      20ms));
  ASSERT_TRUE(joined) << "the room was never made";
}

// Skips what arrives on `peer` until a playerLeft; whether one came.
bool SeesPlayerLeave(RoomPeer& peer) {
  return Eventually(
      [&] {
        const std::optional<json> message = peer.Socket().TryReceive(500ms);
        return message && (*message)["op"] == "playerLeft";
      },
      0ms);
}

// A member that stops reading while the room floods it, then reads again, must neither
// take the server down nor keep its seat: it is cut off by the bytes waiting for it, its
// room sees it leave, and a reader that comes back finds its connection closed.
TEST(WebSocketSession, AMemberThatStopsReadingIsCutOffAndTheServerLives) {
  RoomServer server(Unthrottled());
  NonReader slow(server.Port(),
                 json({{"op", "createRoom"}, {"name", "slow"}, {"maxPlayers", 2}}).dump());
  RoomPeer flooder(server.Port(), "eu");
  JoinWhenMade(flooder, "slow");
  // Large messages fill every buffer on the way; then many small ones pile up behind the
  // write that cannot finish.
  const json large = Rpc(std::string(4000, 'x'), 15);
  for (int i = 0; i < 200; ++i)
    flooder.Send(large);
  const json small = Rpc("y", 1);
  for (int i = 0; i < 1500; ++i)
    flooder.Send(small);
  EXPECT_TRUE(SeesPlayerLeave(flooder));
  // The reader comes back: what it still gets ends in a closed connection.
  EXPECT_TRUE(slow.Socket().WaitClosed(10s));
  RoomPeer later(server.Port(), "eu");
  later.Send({{"op", "ping"}, {"id", 1}});
  later.Next("pong");
  EXPECT_NE(server.MetricsText().find("quarzel_websocket_slow_closed_total{cause=\"bytes\"}"),
            std::string::npos);
}

// Below the byte bound, a write that cannot finish is enough: the peer takes nothing.
TEST(WebSocketSession, AWriteThatMakesNoProgressCutsThePeerOff) {
  ServerConfig config;
  config.webSocketMaxQueuedBytes = std::size_t{512} << 20;
  config.webSocketWriteStallSeconds = 1;
  RoomServer server(Unthrottled(), RoomService::Clock::now, config);
  NonReader slow(server.Port(),
                 json({{"op", "createRoom"}, {"name", "stall"}, {"maxPlayers", 2}}).dump());
  RoomPeer flooder(server.Port(), "eu");
  JoinWhenMade(flooder, "stall");
  const json large = Rpc(std::string(4000, 'x'), 15);
  for (int i = 0; i < 200; ++i)
    flooder.Send(large);
  EXPECT_TRUE(SeesPlayerLeave(flooder));
  EXPECT_NE(server.MetricsText().find("quarzel_websocket_slow_closed_total{cause=\"stalled\"}"),
            std::string::npos);
}

// A peer that reads, however much it is sent, is never cut.
TEST(WebSocketSession, AReaderTakesAFloodLargerThanTheBound) {
  RoomServer server(Unthrottled());
  RoomPeer host(server.Port(), "eu");
  host.Send({{"op", "createRoom"}, {"name", "busy"}, {"maxPlayers", 2}});
  host.Next("joinedRoom");
  RoomPeer guest(server.Port(), "eu");
  guest.Send({{"op", "joinRoom"}, {"name", "busy"}});
  guest.Next("joinedRoom");
  host.Next("playerJoined");
  const json large = Rpc(std::string(4000, 'x'), 15);
  std::thread flood([&] {
    for (int i = 0; i < 100; ++i)  // about 6 MB, several times the bound
      guest.Send(large);
  });
  int received = 0;
  while (received < 100) {
    const std::optional<json> message = host.Socket().TryReceive(5s);
    if (!message)
      break;
    if ((*message)["op"] == "rpc")
      ++received;
  }
  flood.join();
  EXPECT_EQ(received, 100);
}

// The bound is on a backlog: a peer with nothing waiting takes one message past it.
TEST(WebSocketSession, AnIdlePeerTakesOneMessageLargerThanTheBound) {
  ServerConfig config;
  config.webSocketMaxQueuedBytes = 65536;  // the smallest the server takes
  RoomServer server(Unthrottled(), RoomService::Clock::now, config);
  RoomPeer host(server.Port(), "eu");
  host.Send({{"op", "createRoom"}, {"name", "wide"}, {"maxPlayers", 2}});
  host.Next("joinedRoom");
  RoomPeer guest(server.Port(), "eu");
  guest.Send({{"op", "joinRoom"}, {"name", "wide"}});
  guest.Next("joinedRoom");
  host.Next("playerJoined");
  // A frame just under 64 KiB, whose relayed form (with its seq and sender) is over it.
  json wide = Rpc(std::string(4096, 'x'), 15);
  wide["args"].push_back("");
  wide["args"].back() = std::string(65528 - wide.dump().size(), 'y');
  ASSERT_EQ(wide.dump().size(), 65528u);
  guest.Send(wide);
  const json relayed = host.Next("rpc");
  EXPECT_GT(relayed.dump().size(), 65536u);
  host.Send({{"op", "ping"}, {"id", 9}});
  host.Next("pong");
}

class WebSocketIdentity : public BackendTest {};

// A token that is not valid is refused on an upgrade as on any request; a valid one makes
// the socket the account's, and the session's sign-out ends it.
TEST_P(WebSocketIdentity, ABadTokenIsRefusedAndASignOutEndsTheSocketsItOpened) {
  StartServer();
  HttpClient client(Port());
  const Account ann = SignUp(client, "ann@example.com");

  struct Case {
    const char* header;
    const char* status;
  };
  for (const Case& c :
       {Case{"Authorization: Bearer 0000\r\n", "HTTP/1.1 401"},
        Case{"Authorization: Basic abc\r\n", "HTTP/1.1 401"}, Case{"", "HTTP/1.1 101"}}) {
    RawConnection raw(Port());
    raw.Send(UpgradeRequest("/rooms?region=eu", c.header));
    const std::string answer = raw.ReadUntilClosed(1s);
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.header << answer;
  }

  WsClient signedIn(Port(), "/rooms?region=eu", "127.0.0.1",
                    {{"Authorization", "Bearer " + ann.token}});
  ASSERT_EQ((*signedIn.Receive())["op"], "connected");
  const Account second = SignUp(client, "bob@example.com");
  WsClient other(Port(), "/rooms?region=eu", "127.0.0.1",
                 {{"Authorization", "Bearer " + second.token}});
  ASSERT_EQ((*other.Receive())["op"], "connected");

  const HttpResult out = client.Send("POST", "/auth/signout", "{}", ann.token);
  ASSERT_EQ(out.status, 200) << out.body;
  const std::optional<json> told = signedIn.Receive();
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)["op"], "disconnected");
  EXPECT_EQ((*told)["cause"], "SignedOut");
  EXPECT_TRUE(signedIn.WaitClosed());
  // The signed-out token no longer opens a socket; the other session's socket stays.
  RawConnection again(Port());
  again.Send(UpgradeRequest("/rooms?region=eu", "Authorization: Bearer " + ann.token + "\r\n"));
  EXPECT_EQ(again.ReadUntilClosed(1s).rfind("HTTP/1.1 401", 0), 0u);
  other.Send({{"op", "ping"}, {"id", 3}});
  const std::optional<json> pong = other.Receive();
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["op"], "pong");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, WebSocketIdentity, ::testing::Values(Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
