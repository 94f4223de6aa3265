/*
 * Plays one device's side of a series of online matches as a state machine that advances at most
 * one step per frame, before the engine's own frame. The two devices coordinate through atomic
 * match numbers: each writes its own signals and reads the other's. Device 0 creates the room, and
 * the other joins once device 0 is inside. The table reports back through host and observer
 * callbacks, which fill the current record until the room is left and the record moves to the
 * finished list.
 */
#include "tools/quarzel_sim/online/sim_device.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/game_manager.h"
#include "online/lobby/create_room_handler.h"
#include "online/match/online_match_rules.h"
#include "online/network/network_manager.h"
#include "online/network/websocket_room_transport.h"
#include "platform/engine/game_object.h"
#include "tools/quarzel_sim/sim_output.h"

namespace quarzel::sim {

namespace {

using Json = nlohmann::ordered_json;

std::string SeatName(rules::Player seat) {
  return std::string(online::ToName(online::ToNickname(seat)));
}

// Seats leave about one turn in this many to the automatic move with --countdown.
constexpr int kCountdownOneIn = 4;

}  // namespace

SimDevice::SimDevice(int indexIn, const OnlineSimOptions& optionsIn, const ServiceUrl& url,
                     DeviceSignals& ownIn, const DeviceSignals& otherIn)
    : index(indexIn), options(optionsIn), own(ownIn), other(otherIn), person(optionsIn.person) {
  engine.CreateObject("GameManager").AddComponent<GameManager>();
  Engine* owner = &engine;
  // Work from the transport is posted to this engine's queue instead of being run on the spot.
  auto transport = std::make_unique<WebSocketRoomTransport>(
      url, NetContextOptions{},
      [owner](std::function<void()> work) { owner->Queue().Post(std::move(work)); });
  GameObject& holder = engine.CreateObject("NetworkManager");
  network = &holder.AddComponent<NetworkManager>(std::move(transport), *this, "eu");
  room = std::make_unique<online::NetworkMatchRoom>(*network);
  table = online::BuildOnlineTable(engine, *room, *this, *this);
  table.manager->SetObserver(this);
  room->deliver = [this](const RoomCall& call) { table.Deliver(call); };
  // Only this device's own object, and only while Playing, starts the seat setup. Script therefore
  // switches to Playing before it calls Instantiate.
  objectSubscription = network->objectCreated.Subscribe([this](const NetworkedObject& object) {
    if (object.ownerActor == network->LocalActorNumber() && step == Step::Playing)
      table.gameSetup->PlayerObjectStarted(object.viewId);
  });
  engine.Frame(0);
}

SimDevice::~SimDevice() {
  // Both the subscription and the room's deliver callback reach into the table. Members are
  // destroyed in reverse order of declaration, which would take the table before the room, so the
  // two paths are cut here first.
  objectSubscription.Reset();
  room.reset();
}

// Both devices build this name on their own and must get the same text, so it uses only values
// they share. Seed 1, match 2 and process 4242 give "sim-1-2-4242"; the process id keeps
// simulators running at once on one server apart.
std::string SimDevice::RoomName() const {
  return "sim-" + std::to_string(options.seed) + "-" + std::to_string(match) + "-" +
         std::to_string(::getpid());
}

std::string SimDevice::NumberOfPlayers() {
  const GameManager* game = GameManager::Instance();
  return game != nullptr && game->NumberOfPlayers ? *game->NumberOfPlayers : "TwoPlayersGame";
}

float SimDevice::PlayMasterTimer() {
  // Without --countdown every seat plays its turns, so the countdown never runs out.
  return options.countdown ? options.turnTime : 1e6F;
}

void SimDevice::NotifyDisconnected() {
  if (step == Step::Playing && fault.empty())
    fault = "the room service connection dropped";
}

void SimDevice::ShowLobbyError(const std::string& text) {
  if (fault.empty())
    fault = "lobby: " + text + " (" + std::to_string(coins) + " coins, entry fee " +
            std::to_string(options.entryFee) + ", match " + std::to_string(match) + ")";
}

void SimDevice::DisplayResult(const std::string& winner) {
  // Paid as the online result screen pays it: the winner, still in the room, gets the prize.
  if (winner == room->OwnNickName() && room->InRoom())
    coins = online::SaturatedCoins(static_cast<std::int64_t>(coins) +
                                   online::WinnerPrize(room->EntryFee()));
  // A non-empty winner is what stops play in Script and makes ResultPanelShowing true.
  current.winner = winner;
  current.seat = room->OwnNickName();
  current.coinsAfter = coins;
  resultAt = engine.Time();
  own.resultMatch = match;
}

void SimDevice::DisplayOpponentLeftTheGameMessage(const std::string& text) {
  if (current.error.empty())
    current.error = "unexpected: " + text;
}

Json SimDevice::Line(const char* ev) const {
  Json line;
  line["t"] = std::round((engine.Time() - matchStart) * 1000.0) / 1000.0;
  line["device"] = std::string(1, Name());
  line["ev"] = ev;
  return line;
}

void SimDevice::Event(const Json& line) {
  // Counters and scores are updated outside this check, so they are complete even without
  // --events.
  if (options.events)
    current.events.push_back(line.dump());
}

void SimDevice::MatchStart() {
  Json line = Line("match_start");
  line["match"] = match;
  line["seats"] = 2;
  line["winningPoints"] = options.winningPoints;
  line["entryFee"] = options.entryFee;
  line["countdown"] = options.countdown;
  line["turnTime"] = options.countdown ? Json(options.turnTime) : Json(nullptr);
  line["think"] = options.think;
  Event(line);
}

void SimDevice::Frame(double dt) {
  if (!Done())
    Script();
  engine.Frame(dt);
}

void SimDevice::Script() {
  const GameManager* game = GameManager::Instance();
  if (game == nullptr || !game->connectedToRoomServer)
    return;
  switch (step) {
    case Step::Idle: {
      // Match 3 waits until both devices have published 2, so neither starts while the other is
      // still in the previous room. Match 1 passes at once, as both signals start at 0.
      if (own.finishedMatch < match - 1 || other.finishedMatch < match - 1)
        return;
      const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(match) - 1;
      // Reseeding for each match makes it independent of the ones before: match 3 of --seed 1 gets
      // the same seeds as match 1 of --seed 3. For seed 3 the engines get 6 and 7, the persons 21
      // and 22, the turn choices 39 and 40.
      engine.Random().Seed(seed * 2 + static_cast<std::uint64_t>(index));
      person.Seed(seed * 7 + static_cast<std::uint64_t>(index));
      turnRandom.Seed(seed * 13 + static_cast<std::uint64_t>(index));
      current = DeviceMatch{};
      placementsSent = 0;
      if (index == 0) {
        // The create panel's own check, which this device does not go through.
        if (options.entryFee > coins) {
          // The step stays Idle, so this repeats each frame, but ShowLobbyError keeps only the
          // first text.
          ShowLobbyError(CreateRoomHandler::kFeeAboveBalance);
          return;
        }
        network->CreatePublicRoom(RoomName(), 2, std::to_string(options.entryFee));
      } else {
        // The room must exist before the join. While this device waits, the seeding above repeats
        // with the same values, so the length of the wait does not change them.
        if (other.inRoomMatch != match)
          return;
        network->JoinPublicRoom(RoomName(), std::to_string(options.entryFee));
      }
      step = Step::WaitRoom;
      break;
    }
    case Step::WaitRoom:
      if (!network->InRoom())
        return;
      step = Step::Playing;
      matchStart = engine.Time();
      MatchStart();
      own.inRoomMatch = match;
      {
        const float position[3] = {0, 0, 0};
        network->Instantiate("NetworkPlayer", position, {});
      }
      break;
    case Step::Playing:
      if (!current.winner.empty()) {
        // Both devices show their result before either leaves, or the other would see an
        // opponent leave.
        if (other.resultMatch >= match && engine.Time() - resultAt > 1) {
          network->LeaveRoom();
          step = Step::Leaving;
        }
        return;
      }
      if (engine.Time() - matchStart > options.maxGameSeconds) {
        current.error =
            "the match ran past " + std::to_string(options.maxGameSeconds) + " game seconds";
        // The placeholder sends this device down the same leaving path as a real result, and
        // publishing resultMatch keeps the other device from waiting for it forever.
        current.winner = "-";
        own.resultMatch = match;
        resultAt = engine.Time();
        return;
      }
      PlaySeat();
      break;
    case Step::Leaving:
      if (network->InRoom())
        return;
      // Measured from entering the room to having left it, so the pause on the result is included.
      current.gameSeconds = engine.Time() - matchStart;
      current.rounds = std::max(current.rounds, 1);
      // Rejections are read before ResetGame, and the note is appended so that an earlier error is
      // kept.
      current.error += table.manager->Rejections().Count() > 0
                           ? std::string(current.error.empty() ? "" : "; ") + "refused calls"
                           : std::string();
      table.manager->ResetGame();
      table.gameSetup->Clear();
      network->SetNickName("");
      finished.push_back(std::move(current));
      current = DeviceMatch{};
      // Published only after the table is cleared and the record stored, because the other device
      // may begin the next match as soon as it sees this.
      own.finishedMatch = match;
      ++match;
      step = Step::Idle;
      break;
  }
}

void SimDevice::PlaySeat() {
  auto& manager = *table.manager;
  const auto seat = manager.OwnSeat();
  const auto& s = manager.Match().State();
  if (!seat || s.turn != online::ToPlayer(*seat) || !s.awaitingPlacement ||
      !manager.TileButtonsShown())
    return;
  // A new turn serial marks a new turn. The choice to leave it to the countdown is drawn once
  // here, since a draw per frame would make the odds depend on how many frames the turn lasts.
  // Without --countdown nothing is drawn.
  if (seenTurn != s.turnSerial) {
    seenTurn = s.turnSerial;
    pressed = false;
    leftToCountdown = options.countdown && turnRandom.Range(0, kCountdownOneIn) == 0;
    turnShownAt = engine.Time();
  }
  if (pressed || leftToCountdown || engine.Time() - turnShownAt < options.think)
    return;
  const auto move = person.Choose(s.Hand(online::ToPlayer(*seat)), s.board);
  // If the press fails, pressed stays false and the next frame chooses and tries again.
  if (move && PersonPlayer::Press(*manager.Presenter(), *move)) {
    pressed = true;
    // Unlike pressed, which PlaySeat resets, this flag is cleared by OnTurn and read by OnPlace to
    // tell a pressed move from an automatic one.
    pressedThisTurn = true;
    ++placementsSent;
  }
}

std::vector<DeviceMatch> SimDevice::TakeFinished() {
  std::vector<DeviceMatch> out;
  // Swapping hands over the records and leaves the list empty, so no match is returned twice.
  out.swap(finished);
  return out;
}

// ---- Play-by-play, in the offline simulator's form; `t` is this device's own game time ----

void SimDevice::OnDeal(const online::OnlineMatchState& s) {
  ++current.rounds;
  Json line = Line("deal");
  line["round"] = current.rounds;
  Json hands = Json::array();
  for (int k = 0; k < s.numberOfPlayers; ++k)
    hands.push_back(TilesJson(s.hands[static_cast<std::size_t>(k)]));
  line["hands"] = hands;
  line["stock"] = TilesJson(s.DominoesDeck);
  Event(line);
}

void SimDevice::OnOpen(const std::optional<rules::Player>& seat, const rules::Domino* tile,
                       int points) {
  // An open without a seat is logged with a null seat, and one without a tile leaves out both tile
  // and points.
  Json line = Line("open");
  line["seat"] = seat ? Json(SeatName(*seat)) : Json(nullptr);
  if (tile != nullptr) {
    line["tile"] = TileJson(*tile);
    line["points"] = points;
  }
  Event(line);
}

void SimDevice::OnTurn(rules::Player seat) {
  pressedThisTurn = false;
  Json line = Line("turn");
  line["seat"] = SeatName(seat);
  Event(line);
}

void SimDevice::OnDraw(rules::Player seat, const rules::Domino& tile) {
  ++current.draws;
  Json line = Line("draw");
  line["seat"] = SeatName(seat);
  line["tile"] = TileJson(tile);
  Event(line);
}

void SimDevice::OnPass(rules::Player seat) {
  ++current.passes;
  Json line = Line("pass");
  line["seat"] = SeatName(seat);
  Event(line);
}

void SimDevice::OnPlace(rules::Player seat, rules::Arm arm, int points,
                        const online::OnlineMatchState& s) {
  ++current.placements;
  const auto mine = table.manager->OwnSeat();
  // Only this device's own seat can count as automatic, so an opponent's automatic move is counted
  // on the opponent's device alone.
  const bool automatic = mine && online::ToPlayer(*mine) == seat && !pressedThisTurn;
  current.automaticMoves += automatic ? 1 : 0;
  Json line = Line("place");
  line["seat"] = SeatName(seat);
  // The tile is already on the board at this point, so the last one on the arm is the one just
  // placed.
  line["tile"] = TileJson(s.board.ArmDominoes(arm).back());
  line["arm"] = rules::ToName(arm);
  line["count"] = s.board.CountOpenEnds();
  line["points"] = points;
  line["scores"] = s.points;
  Json ends;
  for (rules::Arm a : rules::kAllArms)
    ends[std::string(rules::ToName(a))] = s.board.OpenValue(a);
  line["ends"] = ends;
  // Only the device whose countdown made the move knows it was automatic.
  if (automatic)
    line["auto"] = true;
  Event(line);
}

void SimDevice::OnRoundEnd(rules::RoundEndReason reason) {
  Json line = Line("round_end");
  line["reason"] = rules::ToName(reason);
  Event(line);
}

void SimDevice::OnMatchEnd(const std::string& winner, const rules::SeatPoints& points) {
  // Stored in the record itself, so the final scores survive when event lines are turned off.
  current.scores = points;
  Json line = Line("match_end");
  line["winner"] = winner;
  line["scores"] = points;
  Event(line);
}

}  // namespace quarzel::sim
