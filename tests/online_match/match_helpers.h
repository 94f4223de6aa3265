/*
 * Gives the two-device match tests a text log of what each device applied, a simulated person and
 * a fixture that plays both seats. MatchFlow attaches one Recorder to each device; PlayUntil then
 * lets each seat play if it can and advances time by a quarter second until a condition holds.
 * Both logs are written by the same code, so a difference between them is a difference in what the
 * devices applied.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/online_match/scripted_stock.h"
#include "tests/online_match/two_devices.h"

namespace quarzel::testing {

using online::Nickname;
using online::OnlinePhase;
using rules::Player;

// Records what a device applied, as text, so two devices' streams can be compared.
struct Recorder : online::OnlineMatchObserver {
  std::vector<std::string> lines;
  // An arm holding only 6-1 reads "UP:6-1," and an empty one just "UP:". Hands appear as sizes and
  // the centre tile not at all; OnDeal and OnOpen record those.
  static std::string Board(const online::OnlineMatchState& s) {
    std::ostringstream out;
    for (rules::Arm arm : rules::kAllArms) {
      out << rules::ToName(arm) << ':';
      for (const auto& d : s.board.ArmDominoes(arm))
        out << d.name << ',';
    }
    out << " hands " << s.Hand(Player::Player1).size() << '/' << s.Hand(Player::Player2).size()
        << " stock " << s.DominoesDeck.size() << " points " << s.points[0] << '/' << s.points[1];
    return out.str();
  }
  void OnDeal(const online::OnlineMatchState& s) override {
    std::ostringstream out;
    out << "deal";
    for (const auto& hand : {s.hands[0], s.hands[1]})
      for (const auto& d : hand)
        out << ' ' << d.name;
    lines.push_back(out.str());
  }
  // A missing seat or tile is written as "-", so a null tile is never dereferenced.
  void OnOpen(const std::optional<Player>& seat, const rules::Domino* tile, int points) override {
    lines.push_back("open " + (seat ? std::string(rules::ToName(*seat)) : "-") + ' ' +
                    (tile ? tile->name : "-") + ' ' + std::to_string(points));
  }
  void OnTurn(Player seat) override { lines.push_back("turn " + std::string(rules::ToName(seat))); }
  void OnDraw(Player seat, const rules::Domino& tile) override {
    lines.push_back("draw " + std::string(rules::ToName(seat)) + ' ' + tile.name);
  }
  void OnPass(Player seat) override { lines.push_back("pass " + std::string(rules::ToName(seat))); }
  void OnPlace(Player seat, rules::Arm arm, int points,
               const online::OnlineMatchState& s) override {
    lines.push_back("place " + std::string(rules::ToName(seat)) + ' ' +
                    std::string(rules::ToName(arm)) + ' ' + std::to_string(points) + ' ' +
                    Board(s));
  }
  void OnRoundEnd(rules::RoundEndReason reason) override {
    lines.push_back("round " + std::string(rules::ToName(reason)));
  }
  void OnMatchEnd(const std::string& winner, const rules::SeatPoints& p) override {
    lines.push_back("end " + winner + ' ' + std::to_string(p[0]) + '/' + std::to_string(p[1]));
  }
};

// Plays the local seat as a person: the first fitting tile on the first arm it fits,
// pressed through the tile button handler and the target.
inline bool PlayOwnTurn(Device& d) {
  auto& m = d.Manager();
  const auto own = m.OwnSeat();
  // Testing the seat first keeps *own from being read while empty. Returning false here lets
  // PlayUntil call this for both devices on every pass.
  if (!own || !m.TileButtonsShown() || d.State().turn != online::ToPlayer(*own))
    return false;
  const auto& hand = d.State().Hand(online::ToPlayer(*own));
  for (std::size_t k = 0; k < hand.size(); ++k) {
    for (rules::Arm arm : rules::kAllArms) {
      if (!d.State().board.Fits(hand[k], arm))
        continue;
      // Buttons count from 1, so hand index 0 is button 1. A tile that is already forward is not
      // clicked again.
      const int n = static_cast<int>(k) + 1;
      if (m.movedForward != n) {
        if (*own == Nickname::PLAYER1)
          m.OnPlayer1DominoButtonClick(n);
        else
          m.OnPlayer2DominoButtonClick(n);
      }
      m.ConnectDominoRequest(std::string(rules::ToName(arm)));
      return true;
    }
  }
  // Nothing fits: no button is pressed, and drawing or passing is left to the match itself.
  return false;
}

struct MatchFlow : TwoDevices {
  Recorder firstLog;
  Recorder secondLog;
  void SetUp() override {
    first->Manager().SetObserver(&firstLog);
    second->Manager().SetObserver(&secondLog);
  }
  template <typename Pred>
  bool PlayUntil(Pred done, double limit = 7200) {
    // The limit is in simulated seconds, so 7200 allows 28800 steps. The condition is tested once
    // more after the loop so that the last step counts too.
    for (double t = 0; t < limit; t += 0.25) {
      if (done())
        return true;
      PlayOwnTurn(*first);
      PlayOwnTurn(*second);
      Step(0.25);
    }
    return done();
  }
};

inline int Id(int a, int b) {
  return rules::DominoIdOf(a, b);
}

}  // namespace quarzel::testing
