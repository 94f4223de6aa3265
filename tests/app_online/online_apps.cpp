/*
 * Drives two or more online dominoes clients through the real UI and records what each one's match
 * reports, so that runs can be compared as lines of text. Each watched device gets a log, set as
 * the observer of its table manager, and the match callbacks append one line per event. Tests get
 * a device to the table through the lobby helpers, then step all devices together in Play, which
 * can also press tiles for whichever seat is to move. The remaining helpers read table state, seat
 * labels and messages on the device through Get. Observers point into the log list, so they are
 * detached before the devices are torn down.
 */
#include "tests/app_online/online_apps.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "app/screens/online_game_play_screen_handler.h"
#include "app/ui_manager.h"
#include "engine/board/domino_positions_manager.h"
#include "engine/presentation/player_icon.h"
#include "engine/rules/domino.h"
#include "engine/rules/enums.h"
#include "online/match/online_dominoes_game_play_manager.h"
#include "online/network/network_manager.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/random_source.h"
#include "platform/engine/text.h"

namespace quarzel::test {

namespace {

// Flattens the table into one comparable string: arms in kAllArms order, then centre tile, hand
// sizes, stock and points. Seven tiles each, fourteen in stock and no score ends in "hands 7/7
// stock 14 points 0/0".
std::string Hands(const online::OnlineMatchState& s) {
  std::ostringstream out;
  for (rules::Arm arm : rules::kAllArms) {
    out << rules::ToName(arm) << ':';
    for (const auto& d : s.board.ArmDominoes(arm))
      out << d.name << ',';
  }
  out << " centre " << s.board.centerDomino.name << " hands "
      << s.Hand(rules::Player::Player1).size() << '/' << s.Hand(rules::Player::Player2).size()
      << " stock " << s.DominoesDeck.size() << " points " << s.points[0] << '/' << s.points[1];
  return out.str();
}

}  // namespace

void MatchLog::OnDeal(const online::OnlineMatchState& s) {
  std::string line = "deal";
  for (const auto& hand : {s.hands[0], s.hands[1]})
    for (const auto& d : hand)
      line += ' ' + d.name;
  lines.push_back(line);
}

void MatchLog::OnOpen(const std::optional<rules::Player>& seat, const rules::Domino* tile,
                      int points) {
  // Only the first seat reported is kept, so later rounds don't overwrite it; an open without a
  // seat leaves it unset.
  if (!opener)
    opener = seat;
  // A missing seat or tile is written as "-", so an open with neither and no points reads "open -
  // - 0".
  lines.push_back("open " + (seat ? std::string(rules::ToName(*seat)) : "-") + ' ' +
                  (tile != nullptr ? tile->name : "-") + ' ' + std::to_string(points));
}

void MatchLog::OnDraw(rules::Player seat, const rules::Domino& tile) {
  lines.push_back("draw " + std::string(rules::ToName(seat)) + ' ' + tile.name);
}

void MatchLog::OnPass(rules::Player seat) {
  lines.push_back("pass " + std::string(rules::ToName(seat)));
}

void MatchLog::OnPlace(rules::Player seat, rules::Arm arm, int points,
                       const online::OnlineMatchState& s) {
  const std::string line = "place " + std::string(rules::ToName(seat)) + ' ' +
                           std::string(rules::ToName(arm)) + ' ' + std::to_string(points) + ' ' +
                           Hands(s);
  // The seat and arm are kept apart from the text so that a test can check moves without parsing
  // lines.
  moves.emplace_back(seat, arm);
  placements.push_back(line);
  lines.push_back(line);
}

void MatchLog::OnRoundEnd(rules::RoundEndReason reason) {
  lines.push_back("round " + std::string(rules::ToName(reason)));
}

void MatchLog::OnMatchEnd(const std::string& winnerName, const rules::SeatPoints& p) {
  winner = winnerName;
  lines.push_back("end " + winnerName + ' ' + std::to_string(p[0]) + '/' + std::to_string(p[1]));
}

// Copies of the returned function share one generator, so drawing through any copy advances the
// same sequence. The upper bound is passed on one higher: a request for 0 to 27 calls Range(0,
// 28).
rules::RandomRange SeededStock(std::uint64_t seed) {
  auto random = std::make_shared<RandomSource>(seed);
  return [random](int low, int high) { return random->Range(low, high + 1); };
}

void OnlineApps::SetUp() {
  TwoDevices::SetUp();
  if (HasFatalFailure())
    return;
  // Watch hands out pointers to elements of this list, and growth past the reserved capacity would
  // move them. Two places are used below, which leaves six for further devices.
  logs.reserve(8);
  for (ShellDevice* d : {a.get(), b.get()}) {
    d->wallet.coins = 100;
    Watch(*d);
  }
}

// Detaches every log while its device still exists; a device that has left its match or has no
// manager is skipped. If SetUp stopped early, the list is empty and the loop does nothing.
void OnlineApps::TearDown() {
  for (auto& [d, log] : logs) {
    d->On([d = d] {
      if (d->Online() != nullptr && TableOf(*d).manager != nullptr)
        TableOf(*d).manager->SetObserver(nullptr);
    });
  }
  TwoDevices::TearDown();
}

// The table manager must already exist, since it is used here without a check.
void OnlineApps::Watch(ShellDevice& d) {
  logs.emplace_back(&d, MatchLog{});
  MatchLog* log = &logs.back().second;
  d.On([&d, log] { TableOf(d).manager->SetObserver(log); });
}

MatchLog& OnlineApps::LogOf(ShellDevice& d) {
  for (auto& [device, log] : logs) {
    if (device == &d)
      return log;
  }
  // Fails the test without stopping it, then returns a shared empty log so the caller still has a
  // valid reference.
  ADD_FAILURE() << "no log for this app";
  static MatchLog none;
  return none;
}

// Steps every device by kFrame per pass until done() holds or the game time runs out. The
// condition is tested before each pass and once more at the end, so success on the last frame
// still counts.
bool OnlineApps::Play(const std::function<bool()>& done, double gameSeconds, bool press) {
  std::vector<ShellDevice*> apps = {a.get(), b.get()};
  for (const auto& d : extra)
    apps.push_back(d.get());
  for (double t = 0; t < gameSeconds; t += kFrame) {
    if (done())
      return true;
    for (ShellDevice* d : apps) {
      if (press)
        PressOwnTurn(*d);
      d->Frame(kFrame);
    }
    // Game time advances by kFrame per pass whatever the clock says; the pause gives other threads
    // real time to run.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// Makes at most one click per call, so a move takes two: the first brings the tile forward, a
// later one presses the target of its arm. The first tile that fits, on the first arm that takes
// it, is chosen. Returns true only if a click went through.
bool OnlineApps::PressOwnTurn(ShellDevice& d) {
  return d.Get([&d] {
    if (d.Online() == nullptr)
      return false;
    auto& m = *TableOf(d).manager;
    const auto own = m.OwnSeat();
    const auto& s = m.Match().State();
    if (!own || !m.TileButtonsShown() || s.turn != online::ToPlayer(*own) || !s.awaitingPlacement)
      return false;
    const auto& hand = s.Hand(online::ToPlayer(*own));
    const TableRefs& refs = m.Presenter()->Refs();
    const Engine& engine = *Engine::Current();
    for (std::size_t k = 0; k < hand.size() && k < refs.tileButtons.size(); ++k) {
      for (rules::Arm arm : rules::kAllArms) {
        if (!s.board.Fits(hand[k], arm))
          continue;
        Harness& h = d.Drive();
        // movedForward counts from one: for the tile at index 0 it must be 1 before the target is
        // pressed, otherwise the tile itself is clicked.
        if (m.movedForward != static_cast<int>(k) + 1) {
          auto button = refs.tileButtons[k].lock();
          const auto at = button ? ScreenCentreOf(engine, button->Object()) : std::nullopt;
          return at && h.ClickAt(*at);
        }
        auto target = refs.targets[static_cast<std::size_t>(arm)].object.lock();
        const auto at = target ? ScreenCentreOf(engine, *target) : std::nullopt;
        return at && h.ClickAt(*at);
      }
    }
    return false;
  });
}

// An empty key creates a public room, any other a private one. A failed assertion leaves only this
// helper, so callers must check for fatal failure before going on.
void OnlineApps::CreateRoom(ShellDevice& d, const std::string& fee, const std::string& key) {
  OpenLobby(d);
  const std::string panel = std::string(kLobby) + (key.empty() ? "CreatePublicRoomPanel/Panel/"
                                                               : "CreatePrivateRoomPanel/Panel/");
  ASSERT_TRUE(Press(d, std::string(kLobby) +
                           (key.empty() ? "CreatePublicRoomButton" : "CreatePrivateRoomButton")));
  if (!key.empty()) {
    ASSERT_TRUE(Type(d, panel + "RoomKeyInput", key));
  }
  ASSERT_TRUE(Press(d, panel + "FiftyToggle"));
  ASSERT_TRUE(Type(d, panel + "EntryFeeInput", fee));
  ASSERT_TRUE(Press(d, panel + "CreateButton"));
  ASSERT_TRUE(Until([&] { return InMatchScene(d); }, 10));
}

void OnlineApps::JoinRoom(ShellDevice& d, const std::string& key) {
  OpenLobby(d);
  if (key.empty()) {
    // The row's button can be pressed only once the room list has arrived.
    ASSERT_TRUE(Until([&] { return !Rows(d).empty(); }, 10));
    ASSERT_TRUE(Press(
        d, std::string(kLobby) + "RoomsPanel/PublicRoomsList/Content/RoomElement/JoinButton"));
  } else {
    const std::string join = std::string(kLobby) + "JoinPrivateRoomPanel/Panel/";
    ASSERT_TRUE(Press(d, std::string(kLobby) + "JoinPrivateRoomButton"));
    ASSERT_TRUE(Type(d, join + "RoomKeyInput", key));
    ASSERT_TRUE(Press(d, join + "JoinButton"));
    const std::string confirm = std::string(kLobby) + "ConfirmationPannel/Panel/";
    // A private join has a further step: the confirmation panel must become active before its
    // button can be pressed.
    ASSERT_TRUE(Until([&] { return d.Active(confirm + "YesButton"); }, 10));
    ASSERT_TRUE(Press(d, confirm + "YesButton"));
  }
  ASSERT_TRUE(Until([&] { return InMatchScene(d); }, 10));
}

void OnlineApps::SetStock(ShellDevice& d, rules::RandomRange stock) {
  d.On([&] { TableOf(d).manager->SetShuffleSource(stock); });
}

// Being in the room is not enough: the game play screen must be showing and the scene flag must be
// 1 as well.
bool OnlineApps::InMatchScene(ShellDevice& d) {
  return InRoom(d) && d.Showing(static_cast<int>(GameScreens::OnlineGamePlayScreen)) &&
         Flags(d).scene == 1;
}

// Returns the state by value, so a test can examine it while the match moves on.
online::OnlineMatchState OnlineApps::State(ShellDevice& d) {
  return d.Get([&d] { return TableOf(d).manager->Match().State(); });
}

std::string OnlineApps::OwnSeat(ShellDevice& d) {
  return d.Get([&d] { return d.Online()->OwnNickName(); });
}

// Joins the icon's name text, the seat label and the icon's visibility with bars. Objects that are
// gone read "?" or "hidden", so an empty seat view gives "?|?|hidden". The index isn't range
// checked.
std::string OnlineApps::SeatLine(ShellDevice& d, int index) {
  return d.Get([&d, index]() -> std::string {
    const SeatView& seat =
        TableOf(d).manager->Presenter()->Refs().seats[static_cast<std::size_t>(index)];
    auto icon = seat.icon.lock();
    auto text = icon ? icon->playerNameText.lock() : nullptr;
    auto label = seat.nameLabel.lock();
    const bool shown = icon && icon->Object().ActiveInHierarchy();
    return (text ? text->text : "?") + "|" + (label ? label->text : "?") + "|" +
           (shown ? "shown" : "hidden");
  });
}

bool OnlineApps::ResultShowing(ShellDevice& d) {
  return d.Get([&d] { return d.Online()->ResultPanelShowing(); });
}

// An empty result covers no UI manager, no such screen and no message shown alike.
std::string OnlineApps::MatchMessage(ShellDevice& d) {
  return d.Get([]() -> std::string {
    UIManager* ui = UIManager::Instance();
    auto* screen = ui != nullptr
                       ? ui->Handler<OnlineGamePlayScreenHandler>(GameScreens::OnlineGamePlayScreen)
                       : nullptr;
    if (screen == nullptr || !screen->Messages().IsShown())
      return "";
    return screen->Messages().CurrentText();
  });
}

// The condition never holds, so Play runs for the full time, without pressing tiles.
void OnlineApps::Settle(double gameSeconds) {
  Play([] { return false; }, gameSeconds, false);
}

// Does nothing unless a screenshot directory is set; with one, a failed capture is recorded but
// the test continues.
void OnlineApps::Shot(ShellDevice& d, const std::string& name) {
  if (ScreensDir().empty())
    return;
  EXPECT_TRUE(d.Screenshot(ScreensDir() / (name + ".png")));
}

}  // namespace quarzel::test
