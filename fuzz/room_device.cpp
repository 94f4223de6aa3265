// What the room service sends one device during an online match, one message a line, fed
// to the WebSocket room transport's own decoder in place of the socket. The decoded events
// reach the real NetworkManager, the match's room on it and the online table (the seats
// and the match manager with their argument and sender checks), wired as the app wires
// them, on a headless engine. After every message the table's match state must still be
// sound. A line "~D" (one digit) lets D more game seconds pass than the usual half second.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/game_manager.h"
#include "fuzz/fuzz_check.h"
#include "online/match/network_match_room.h"
#include "online/match/online_table.h"
#include "online/network/network_manager.h"
#include "online/network/websocket_room_transport.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"

namespace quarzel {

namespace {

// The engine the current input runs on; the transport outlives inputs, its posted work
// goes to this one.
Engine* currentEngine = nullptr;

}  // namespace

// The room transport of the device with its socket left out: requests go to the real
// transport (which, never opened, sends nothing), a connect only starts the attempt, and
// the fuzzer's texts are handed to the transport as the socket would hand them.
class RoomTextFeed : public RoomTransport {
 public:
  explicit RoomTextFeed(WebSocketRoomTransport& real) : real(real) {
    // One transport serves every input (its I/O context loads the trust store, which is
    // slow); each input starts it afresh.
    real.handlers = {};
    real.attempting = false;
    real.connected = false;
    real.inRoom = false;
    real.wholeListNext = false;
    real.nextPingId = 1;
    real.lookUps.clear();
  }

  void Receive(const std::string& text) { real.OnText(text); }

  void SetHandlers(Handlers handlers) override { real.SetHandlers(std::move(handlers)); }
  void Connect(const std::string&) override {
    // What Connect does before it opens the socket.
    real.connected = false;
    real.inRoom = false;
    real.lookUps.clear();
    real.attempting = true;
  }
  void CancelAttempt() override { real.CancelAttempt(); }
  void Disconnect() override { real.Disconnect(); }
  bool IsConnected() const override { return real.IsConnected(); }
  void Ping() override { real.Ping(); }
  void JoinLobby() override { real.JoinLobby(); }
  void CreateRoom(const std::string& name, const RoomOptions& options) override {
    real.CreateRoom(name, options);
  }
  void JoinRoom(const std::string& name) override { real.JoinRoom(name); }
  void JoinRandomRoom() override { real.JoinRandomRoom(); }
  void LeaveRoom() override { real.LeaveRoom(); }
  void LookUpEntryFee(const std::string& roomName) override { real.LookUpEntryFee(roomName); }
  void SetNickName(const std::string& nickName) override { real.SetNickName(nickName); }
  void SetRoomProperties(const RoomProperties& properties) override {
    real.SetRoomProperties(properties);
  }
  void SetRoomOpen(bool isOpen) override { real.SetRoomOpen(isOpen); }
  void LoadScene(int buildIndex) override { real.LoadScene(buildIndex); }
  void SendCall(int viewId, const std::string& method, const std::vector<RoomValue>& args,
                RpcTarget target, bool keep) override {
    real.SendCall(viewId, method, args, target, keep);
  }
  void CreateObject(const std::string& templateName, const float (&position)[3],
                    const std::vector<RoomValue>& data) override {
    real.CreateObject(templateName, position, data);
  }

 private:
  WebSocketRoomTransport& real;
};

namespace {

using fuzz::Require;

// The app's side of the device, with no screens: stored settings as a player leaves them,
// a wallet of 1000 coins, and nothing shown.
struct Device : NetworkShell, online::OnlineMatchHost, online::SeatsHost {
  // NetworkShell
  std::string StoredRegion() const override { return region; }
  void StoreRegion(const std::string& r) override { region = r; }
  std::string StoredRoomKey() const override { return roomKey; }
  void StoreRoomKey(const std::string& k) override { roomKey = k; }
  void ShowLoadingScreen() override {}
  void HideLoadingScreen() override {}
  void RefreshRegionMarks() override {}
  void NotifyDisconnected() override {}
  int Coins() const override { return coins; }
  void SetMatchEntryFee(int) override {}
  void ShowLobbyError(const std::string&) override {}
  void OpenJoinConfirmation(const std::string&, int) override {}
  void ShowOnlineMatchScreen() override {}
  // OnlineMatchHost
  std::string Mode() override { return "Light"; }
  int DominoSelected() override { return 1; }
  std::string Vibration() override { return "Off"; }
  int StoredWinningPoints() override { return 50; }
  std::string NumberOfPlayers() override { return "TwoPlayersGame"; }
  float PlayMasterTimer() override { return 15; }
  int Coins() override { return coins; }
  void AddCoins(int total) override { coins = total; }
  void SetPlayWithBotorPlayer(const std::string&) override {}
  void PlayPointsSound() override {}
  void Vibrate() override {}
  void DisplayResult(const std::string&) override { resultShown = true; }
  void DisplayOpponentLeftTheGameMessage(const std::string&) override {}
  void HideRoomKeyPanel() override {}
  bool ResultPanelShowing() override { return resultShown; }
  // SeatsHost
  std::string Username() override { return "Ann"; }
  std::string UserId() override { return "uidA"; }
  std::string RoomKey() override { return roomKey; }
  void SetRoomKey(const std::string& key) override { roomKey = key; }
  std::string RoomType() override { return "Public"; }
  void ShowRoomKeyPanel(const std::string&) override {}
  void SetResultEntry(int, const std::string&, PicturePtr) override {}
  void GetAvatarPicture(const std::string&, std::function<void(PicturePtr)> completion) override {
    completion(nullptr);  // no avatar store: the seat keeps the default picture
  }

  std::string region;
  std::string roomKey;
  int coins = 1000;
  bool resultShown = false;
};

void CheckMatchState(const online::OnlineMatchState& s) {
  std::array<int, rules::kDominoCount> seen{};
  const auto count = [&](const rules::DominoList& tiles) {
    for (const auto& tile : tiles) {
      Require(tile.id >= 0 && tile.id < rules::kDominoCount, "every tile is one of the set");
      ++seen[static_cast<std::size_t>(tile.id)];
    }
  };
  count(s.DominoesDeck);
  for (const auto& hand : s.hands)
    count(hand);
  if (s.board.HasCenter())
    count({s.board.centerDomino});
  for (rules::Arm arm : rules::kAllArms)
    count(s.board.ArmDominoes(arm));
  Require(std::all_of(seen.begin(), seen.end(), [](int n) { return n <= 1; }),
          "no tile is in two places at once");
  Require(s.numberOfPlayers == 0 || (s.numberOfPlayers >= 2 && s.numberOfPlayers <= 4),
          "a match has two to four seats");
  if (s.turn)
    Require(static_cast<int>(*s.turn) < std::max(s.numberOfPlayers, 2), "the turn is a seat's");
  for (int seat = s.numberOfPlayers; seat < 4 && s.numberOfPlayers > 0; ++seat)
    Require(s.hands[static_cast<std::size_t>(seat)].empty(), "empty seats hold no tiles");
  for (int p : s.points)
    Require(p >= 0 && p % 5 == 0, "scores are whole multiples of five");
  if (s.awaitingPlacement)
    Require(s.turn.has_value(), "a placement is awaited from the seat in turn");
  if (s.winner)
    Require(s.phase == online::OnlinePhase::MatchOver, "a winner only when the match is over");
}

}  // namespace

}  // namespace quarzel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarzel;
  static WebSocketRoomTransport transport(ServiceUrl{false, "127.0.0.1", 9, ""},
                                          NetContextOptions{}, [](std::function<void()> work) {
                                            if (currentEngine != nullptr)
                                              currentEngine->Queue().Post(std::move(work));
                                          });
  // Before the engine: the table and the network manager hold it to the end.
  Device device;
  Engine engine;
  currentEngine = &engine;
  Harness harness(engine, 1.0 / 30);
  for (int scene = 0; scene < 4; ++scene)
    engine.RegisterScene(scene, "scene" + std::to_string(scene), [](Engine&) {});
  GameObject& gameObject = engine.CreateObject("GameManager");
  engine.DontDestroyOnLoad(gameObject);
  gameObject.AddComponent<GameManager>();
  GameObject& holder = engine.CreateObject("NetworkManager");
  engine.DontDestroyOnLoad(holder);
  auto feedOwner = std::make_unique<RoomTextFeed>(transport);
  RoomTextFeed& feed = *feedOwner;
  auto& network = holder.AddComponent<NetworkManager>(std::move(feedOwner), device, "eu");
  {
    online::NetworkMatchRoom room(network);
    online::OnlineTable table = online::BuildOnlineTable(engine, room, device, device);
    // Refused calls are logged once each, within a bound, whatever a peer sends.
    std::array<std::set<std::string>, 2> refusals;
    const auto onceEach = [](std::set<std::string>& lines) {
      return [&lines](const std::string& line) {
        Require(lines.insert(line).second, "a refused call is logged once");
        Require(lines.size() <= 512, "a refusal log stays bounded");
      };
    };
    table.manager->Rejections().SetSink(onceEach(refusals[0]));
    table.gameSetup->Rejections().SetSink(onceEach(refusals[1]));
    room.deliver = [&table](const RoomCall& call) { table.Deliver(call); };
    // As the app: a joined room starts with free seats, and the device's own player
    // object, once the room creates it, claims a seat.
    bool playerStarted = false;
    Subscription joined = network.roomJoined.Subscribe([&] {
      playerStarted = false;
      table.gameSetup->Clear();
      const float at[3] = {0, 0, 0};
      network.Instantiate("NetworkPlayer", at, {});
    });
    Subscription created = network.objectCreated.Subscribe([&](const NetworkedObject& object) {
      if (playerStarted || object.ownerActor != network.LocalActorNumber())
        return;
      playerStarted = true;
      table.gameSetup->PlayerObjectStarted(object.viewId);
    });
    harness.Step(2);  // the first frames start the connection attempt

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t begin = 0;
    while (begin < input.size()) {
      std::size_t end = input.find('\n', begin);
      if (end == std::string_view::npos)
        end = input.size();
      const std::string_view line = input.substr(begin, end - begin);
      begin = end + 1;
      double seconds = 0.5;
      if (line.size() == 2 && line[0] == '~' && line[1] >= '0' && line[1] <= '9')
        seconds += line[1] - '0';
      else
        feed.Receive(std::string(line));
      harness.Run(seconds);
      CheckMatchState(table.manager->Match().State());
      Require(device.coins >= 0, "the wallet never goes below nothing");
    }
    joined.Reset();
    created.Reset();
    table.manager->Rejections().SetSink([](const std::string&) {});
    table.gameSetup->Rejections().SetSink([](const std::string&) {});
  }
  currentEngine = nullptr;
  return 0;
}
