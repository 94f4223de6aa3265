// The room list goes out as a member reads it: what waits for a member is where it is in
// the list and which rooms changed since, never a pile of messages.
#include "server/rooms/lobby.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

// A peer that reads only when the test says so.
class PullingPeer : public WebSocketPeer {
 public:
  void Send(std::string text) override { sent.push_back(std::move(text)); }
  void Close() override { closed = true; }
  const std::string& Address() const override { return address; }
  const std::string& Account() const override { return account; }
  void SetFeed(std::shared_ptr<WebSocketFeed> next) override { feed = std::move(next); }
  void WakeFeed() override { ++wakes; }

  // Reads up to `count` messages of the feed.
  std::vector<json> Read(int count = 1000000) {
    std::vector<json> read;
    while (feed && count-- > 0) {
      const std::optional<std::string> text = feed->Next();
      if (!text)
        break;
      read.push_back(json::parse(*text));
    }
    return read;
  }

  std::shared_ptr<WebSocketFeed> feed;
  std::vector<std::string> sent;
  int wakes = 0;
  bool closed = false;
  std::string address = "192.0.2.1";
  std::string account;
};

json Entry(const std::string& name, int players) {
  return {{"name", name}, {"playerCount", players}, {"maxPlayers", 2}, {"isOpen", true}};
}

// The names in a run of roomList messages, with "-" before a removed one and the count
// after a listed one.
std::vector<std::string> Seen(const std::vector<json>& messages) {
  std::vector<std::string> seen;
  for (const json& m : messages) {
    for (const json& room : m["rooms"]) {
      if (room.value("removed", false))
        seen.push_back("-" + room["name"].get<std::string>());
      else
        seen.push_back(room["name"].get<std::string>() +
                       std::to_string(room["playerCount"].get<int>()));
    }
  }
  return seen;
}

TEST(Lobby, TheWholeListComesInBatchesAsTheMemberReadsThenEachChange) {
  Lobby lobby(2, 100);
  for (int i = 1; i <= 5; ++i)
    lobby.Publish(static_cast<std::uint64_t>(i), Entry("r" + std::to_string(i), 1));
  auto peer = std::make_shared<PullingPeer>();
  lobby.AddMember(peer);
  EXPECT_TRUE(peer->sent.empty());  // nothing is queued ahead of the reader

  std::vector<json> first = peer->Read(1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0]["initial"]);
  EXPECT_TRUE(first[0]["more"]);
  // Meanwhile: a room already sent changes, one not yet sent changes, one not yet sent
  // goes, and a new one comes.
  lobby.Publish(1, Entry("r1", 2));
  lobby.Publish(5, Entry("r5", 2));
  lobby.Unpublish(4);
  lobby.Publish(6, Entry("r6", 1));
  EXPECT_EQ(peer->wakes, 0);  // it is still reading the whole list

  const std::vector<json> rest = peer->Read();
  ASSERT_FALSE(rest.empty());
  std::vector<json> all = first;
  all.insert(all.end(), rest.begin(), rest.end());
  // The whole list as it stood when each batch was read, then the change it had missed.
  EXPECT_EQ(Seen(all), (std::vector<std::string>{"r11", "r21", "r31", "r52", "r61", "r12"}));
  for (std::size_t i = 0; i + 1 < all.size(); ++i)
    EXPECT_TRUE(all[i]["initial"]) << i;
  EXPECT_FALSE(all.back()["initial"]);
  EXPECT_FALSE(all[all.size() - 2]["more"]);

  // Once the member has read everything, a change wakes it, once.
  lobby.Publish(2, Entry("r2", 2));
  lobby.Publish(3, Entry("r3", 2));
  EXPECT_EQ(peer->wakes, 1);
  EXPECT_EQ(Seen(peer->Read()), (std::vector<std::string>{"r22", "r32"}));
}

TEST(Lobby, ChangesWaitingForASlowReaderAreOnePerRoomInTheOrderOfTheirLastChange) {
  Lobby lobby(10, 100);
  lobby.Publish(1, Entry("a", 1));
  lobby.Publish(2, Entry("b", 1));
  auto peer = std::make_shared<PullingPeer>();
  lobby.AddMember(peer);
  peer->Read();
  for (int players = 1; players <= 50; ++players) {
    lobby.Publish(1, Entry("a", players));
    lobby.Publish(2, Entry("b", players));
  }
  lobby.Publish(1, Entry("a", 2));
  lobby.Unpublish(2);
  EXPECT_EQ(Seen(peer->Read()), (std::vector<std::string>{"a2", "-b"}));
}

TEST(Lobby, AMemberSoFarBehindThatItReadsNothingIsCutOffAndNoLongerFed) {
  Lobby lobby(10, 3);
  auto peer = std::make_shared<PullingPeer>();
  auto reader = std::make_shared<PullingPeer>();
  lobby.AddMember(peer);
  lobby.AddMember(reader);
  peer->Read();
  for (int i = 1; i <= 4; ++i) {
    lobby.Publish(static_cast<std::uint64_t>(i), Entry("r" + std::to_string(i), 1));
    reader->Read();
  }
  EXPECT_TRUE(peer->closed);
  EXPECT_FALSE(peer->feed);
  EXPECT_FALSE(reader->closed);
  lobby.Publish(5, Entry("r5", 1));
  EXPECT_EQ(Seen(reader->Read()), (std::vector<std::string>{"r51"}));
}

TEST(Lobby, ARemovedOrReplacedMemberGetsNoMore) {
  Lobby lobby(10, 100);
  lobby.Publish(1, Entry("a", 1));
  auto peer = std::make_shared<PullingPeer>();
  lobby.AddMember(peer);
  const std::shared_ptr<WebSocketFeed> first = peer->feed;
  lobby.AddMember(peer);  // joining again starts again with the whole list
  EXPECT_FALSE(first->Next());
  EXPECT_EQ(Seen(peer->Read()), (std::vector<std::string>{"a1"}));
  const std::shared_ptr<WebSocketFeed> second = peer->feed;
  lobby.RemoveMember(peer.get());
  EXPECT_FALSE(peer->feed);
  lobby.Publish(1, Entry("a", 2));
  EXPECT_FALSE(second->Next());
}

TEST(Lobby, AnEmptyListIsOneMessage) {
  Lobby lobby(10, 100);
  auto peer = std::make_shared<PullingPeer>();
  lobby.AddMember(peer);
  const std::vector<json> read = peer->Read();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]["rooms"], json::array());
  EXPECT_FALSE(read[0]["more"]);
  EXPECT_TRUE(read[0]["initial"]);
}

}  // namespace
}  // namespace quarzel::server::testing
