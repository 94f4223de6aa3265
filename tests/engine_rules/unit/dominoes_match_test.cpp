/*
 * Builds dominoes matches in chosen states, drives them call by call and compares the results and
 * the stored MatchState with fixed expectations. Most tests load a hand-made position through
 * Playing, which skips the deal and the opening, while the start, reset and whole-match tests deal
 * from a seeded generator. The calls follow the phases: a deal, an opening move, then turns joined
 * by GiveTurn until a round or the match ends, with RoundReset before the next deal. Calls made in
 * the wrong phase or on the wrong turn must be refused, which the tests prove by comparing a text
 * snapshot of the state before and after. The last test plays complete matches and replays each
 * from the same seed.
 */
#include "engine/rules/dominoes_match.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/engine_rules/unit/rules_fixtures.h"

namespace quarzel::rules {
namespace {

using testing::BoardWith;
using testing::D;
using testing::Hand;
using testing::SeededRandom;

// A round in play: the given board, hands, stock and seat to play.
DominoesMatch Playing(int seats, Board board, std::array<DominoList, 4> hands, DominoList stock,
                      Player turn, SeatPoints points = {}) {
  // Only these fields are set, so personMayChoose keeps its default: a test that presses tiles for
  // seat 1 must first run CheckIfPlayer1NeedsDominoe. The winning score is fixed at 50, which the
  // scoring cases rely on, and the tiles need not add up to a full set.
  MatchState state;
  state.numberOfPlayers = seats;
  state.WinningPoints = 50;
  state.board = std::move(board);
  state.hands = std::move(hands);
  state.DominoesDeck = std::move(stock);
  state.turn = turn;
  state.points = points;
  state.phase = MatchPhase::Playing;
  return DominoesMatch(std::move(state));
}

// Every observable field, to tell that an ignored call changed nothing.
std::string Snapshot(const MatchState& s) {
  // Two states are compared as text, so a failing expectation prints both versions and the
  // difference can be read straight from the output.
  std::ostringstream out;
  const auto list = [&](const DominoList& l) {
    for (const Domino& d : l) {
      out << d.id << (d.connected ? ToName(*d.connected) : "-") << ',';
    }
    // The bar closes each list. Without it, a tile moved from the end of one list to the start of
    // the next would give the same text.
    out << '|';
  };
  list(s.DominoesDeck);
  for (const DominoList& hand : s.hands) {
    list(hand);
  }
  for (const Arm arm : kAllArms) {
    list(s.board.ArmDominoes(arm));
    out << s.board.OpenValue(arm) << ';';
  }
  out << s.board.centerDomino.id << ' ' << s.numberOfPlayers << ' ' << s.WinningPoints << ' ';
  for (int p : s.points) {
    out << p << ',';
  }
  out << (s.turn ? ToName(*s.turn) : "none") << ' ' << (s.winner ? ToName(*s.winner) : "none")
      << ' ' << s.movedForward << ' ' << s.personMayChoose << ' ' << static_cast<int>(s.phase)
      << ' ' << s.foundMove.dominoId;
  return out.str();
}

// Counts list entries, so a tile present twice is counted twice. The centre tile is added
// separately because it belongs to none of the four arm lists.
int TilesOnTable(const MatchState& s) {
  int count = static_cast<int>(s.DominoesDeck.size()) + (s.board.HasCenter() ? 1 : 0);
  for (const DominoList& hand : s.hands) {
    count += static_cast<int>(hand.size());
  }
  for (const Arm arm : kAllArms) {
    count += static_cast<int>(s.board.ArmDominoes(arm).size());
  }
  return count;
}

// The set drops repeats, which makes this the partner of TilesOnTable: a total of 28 together with
// 28 distinct ids means that no tile is duplicated or lost.
std::set<int> AllIds(const MatchState& s) {
  std::set<int> ids;
  const auto add = [&](const DominoList& l) {
    for (const Domino& d : l) {
      ids.insert(d.id);
    }
  };
  add(s.DominoesDeck);
  for (const DominoList& hand : s.hands) {
    add(hand);
  }
  for (const Arm arm : kAllArms) {
    add(s.board.ArmDominoes(arm));
  }
  if (s.board.HasCenter()) {
    ids.insert(s.board.centerDomino.id);
  }
  return ids;
}

// Each row accounts for the whole set: 2 x 7 + 14, 3 x 7 + 7 and 4 x 5 + 8 all make 28. Four seats
// get five tiles each instead of seven.
TEST(MatchStart, DealsEachSeatCountAndKeepsAllTilesDistinct) {
  struct Case {
    int seats;
    int perHand;
    int stock;
  };
  for (const Case& c : {Case{2, 7, 14}, Case{3, 7, 7}, Case{4, 5, 8}}) {
    SCOPED_TRACE(c.seats);
    SeededRandom random(5);
    DominoesMatch match;
    ASSERT_TRUE(match.StartGame(c.seats, 100, random.AsRange()));
    const MatchState& s = match.State();
    EXPECT_EQ(s.phase, MatchPhase::Dealt);
    EXPECT_EQ(s.numberOfPlayers, c.seats);
    EXPECT_EQ(s.WinningPoints, 100);
    EXPECT_EQ(static_cast<int>(s.DominoesDeck.size()), c.stock);
    // The hands array has four entries whatever the seat count, so the loop also proves that the
    // unused seats stay empty.
    for (int seat = 0; seat < 4; ++seat) {
      EXPECT_EQ(static_cast<int>(s.hands[static_cast<std::size_t>(seat)].size()),
                seat < c.seats ? c.perHand : 0);
    }
    EXPECT_EQ(AllIds(s).size(), 28u);
    EXPECT_EQ(TilesOnTable(s), 28);
    EXPECT_EQ(s.points, (SeatPoints{}));
    // Dealing gives the turn to nobody; it is set by the opening move.
    EXPECT_FALSE(s.turn);
  }
}

TEST(MatchStart, BadArgumentsChangeNothing) {
  SeededRandom random(5);
  DominoesMatch match;
  ASSERT_TRUE(match.StartGame(2, 50, random.AsRange()));
  // Taken after a successful start, so a refused call that cleared or redealt the running match
  // would show up as a difference.
  const std::string before = Snapshot(match.State());
  EXPECT_FALSE(match.StartGame(1, 50, random.AsRange()));
  EXPECT_FALSE(match.StartGame(5, 50, random.AsRange()));
  EXPECT_FALSE(match.StartGame(4, 0, random.AsRange()));
  EXPECT_FALSE(match.StartGame(4, 50, RandomRange{}));
  EXPECT_EQ(Snapshot(match.State()), before);
}

TEST(MatchStart, TheSameSeedDealsTheSameMatch) {
  // Two generators with equal seeds are needed. With one shared generator the first deal would use
  // up numbers and the second would start from a later point.
  SeededRandom a(42);
  SeededRandom b(42);
  DominoesMatch first;
  DominoesMatch second;
  first.StartGame(4, 50, a.AsRange());
  second.StartGame(4, 50, b.AsRange());
  EXPECT_EQ(Snapshot(first.State()), Snapshot(second.State()));
}

// The playOrder list holds the seats that successive GiveTurn calls must return after the opening.
// It ends with the holder, so a full trip round the table is checked.
struct OpeningCase {
  const char* what;
  int seats;
  std::array<DominoList, 4> hands;
  Player holder;
  int bonus;
  std::vector<Player> playOrder;
};

TEST(OpeningMove, HolderBonusAndWhoPlaysFirst) {
  using enum Player;
  // The bonus is the sum of the opening double when that sum scores: 5-5 gives 10, while 6-6 gives
  // 12 and earns nothing. In the first case seat 1 holds 5-5 but seat 2's 6-6 opens, and in the
  // second 5-5 goes before the 3-3 in the same hand.
  const OpeningCase cases[] = {
      {"6-6 in seat 2 of two: seat 1 plays first",
       2,
       {Hand({{5, 5}, {1, 0}}), Hand({{2, 0}, {6, 6}}), {}, {}},
       Player2,
       0,
       {Player1, Player2}},
      {"5-5 scores 10 for its holder",
       3,
       {Hand({{4, 0}}), Hand({{2, 0}}), Hand({{5, 5}, {3, 3}}), {}},
       Player3,
       10,
       {Player1, Player2, Player3}},
      {"four seats, held by seat 4: seats 2, 3, 1 follow",
       4,
       {Hand({{4, 0}}), Hand({{2, 0}}), Hand({{3, 1}}), Hand({{6, 6}})},
       Player4,
       0,
       {Player2, Player3, Player1, Player4}},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.what);
    MatchState state;
    state.numberOfPlayers = c.seats;
    state.hands = c.hands;
    state.phase = MatchPhase::Dealt;
    DominoesMatch match(state);
    const OpeningResult result = match.MoveFirstDominoe();
    ASSERT_EQ(result.kind, OpeningKind::Opened);
    ASSERT_TRUE(result.opening);
    EXPECT_EQ(result.opening->holder, c.holder);
    EXPECT_EQ(result.bonus, c.bonus);
    const MatchState& s = match.State();
    EXPECT_EQ(s.Points(c.holder), c.bonus);
    // The turn stays with the holder after the opening, so GiveTurn has to be called before the
    // next seat can play.
    EXPECT_EQ(s.turn, c.holder);
    EXPECT_EQ(s.phase, MatchPhase::Playing);
    EXPECT_EQ(s.board.centerDomino.id, result.opening->tile.id);
    // FindDomino gives -1 for a tile that is not in the list, so this shows that the opening tile
    // left the hand when it became the centre.
    EXPECT_EQ(FindDomino(s.Hand(c.holder), result.opening->tile.id), -1);
    // The opening tile is a double, so either half gives its value and all four arms start open on
    // it.
    for (const Arm arm : kAllArms) {
      EXPECT_EQ(s.board.OpenValue(arm), result.opening->tile.rightDots);
    }
    for (const Player next : c.playOrder) {
      EXPECT_EQ(match.GiveTurn(), next);
    }
  }
}

TEST(OpeningMove, NoDoubleEndsTheRoundWithoutPointsAndDealsAgain) {
  MatchState state;
  state.numberOfPlayers = 2;
  state.points = {7, 3, 0, 0};
  // Seat 1 holds 0-0, yet the expected result is NoDouble: the blank double does not open a round.
  state.hands = {Hand({{0, 0}, {1, 0}}), Hand({{2, 0}, {3, 1}}), {}, {}};
  state.phase = MatchPhase::Dealt;
  DominoesMatch match(state);
  EXPECT_EQ(match.MoveFirstDominoe().kind, OpeningKind::NoDouble);
  EXPECT_EQ(match.State().phase, MatchPhase::RoundOver);
  EXPECT_EQ(match.State().roundEndReason, RoundEndReason::NoDouble);
  EXPECT_EQ(match.State().points, (SeatPoints{7, 3, 0, 0}));
  // A finished round has no next seat, so GiveTurn returns an empty optional.
  EXPECT_FALSE(match.GiveTurn());

  // The reset must come before the new deal. The 7 and 3 points earned earlier have to survive
  // both calls.
  EXPECT_TRUE(match.RoundReset());
  SeededRandom random(8);
  ASSERT_TRUE(match.StartGameOnRoundComplete(random.AsRange()));
  EXPECT_EQ(match.State().phase, MatchPhase::Dealt);
  EXPECT_EQ(TilesOnTable(match.State()), 28);
  EXPECT_EQ(match.State().points, (SeatPoints{7, 3, 0, 0}));
}

TEST(OpeningMove, IgnoredOutsideTheDealtPhase) {
  DominoesMatch idle;
  EXPECT_EQ(idle.MoveFirstDominoe().kind, OpeningKind::Ignored);
  SeededRandom random(1);
  idle.StartGame(2, 50, random.AsRange());
  DominoesMatch match = idle;
  // A deal may contain no opening double, and then the first call ends the round instead. The
  // repeat call is checked only when the first one really opened.
  if (match.MoveFirstDominoe().kind == OpeningKind::Opened) {
    const std::string before = Snapshot(match.State());
    EXPECT_EQ(match.MoveFirstDominoe().kind, OpeningKind::Ignored);
    EXPECT_EQ(Snapshot(match.State()), before);
  }
}

// The stock field says how many tiles to take from the front of the shared stock list, and others
// holds the hands of seats 2 to 4.
struct PersonCheckCase {
  const char* what;
  DominoList hand;
  int stock;
  std::array<DominoList, 3> others;
  TurnStep step;
};

TEST(PersonTurnCheck, ChooseDrawPassOrBlocked) {
  // Open values: up 2, down 6, right 4, left 6.
  const Board board = BoardWith(D(6, 6), {{Arm::Up, D(6, 2)}, {Arm::Right, D(6, 4)}});
  // These eight tiles use only the values 0, 1, 3 and 5, so none of them fits an arm open on 2, 4
  // or 6.
  const DominoList eight = Hand({{5, 5}, {5, 3}, {5, 1}, {5, 0}, {3, 3}, {3, 1}, {1, 1}, {3, 0}});
  DominoList nine = eight;
  // The ninth tile fits nowhere either. It brings the hand to the limit at which a seat stops
  // drawing, even with tiles left in the stock.
  nine.push_back(D(1, 0));
  const DominoList stock = Hand({{0, 0}, {2, 1}});
  using enum TurnStep;
  // With an empty stock the other hands decide the outcome: 2-0 fits the upper arm open on 2, so
  // seat 1 merely passes, but 1-0 fits nothing and the round is blocked.
  const PersonCheckCase cases[] = {
      {"a tile fits", Hand({{3, 1}, {4, 3}}), 2, {}, ChooseTile},
      {"8 tiles, no fit: draws", eight, 2, {}, Drew},
      {"9 tiles, no fit, stock left: passes", nine, 2, {}, Passed},
      {"empty stock, another seat can play: passes", eight, 0, {Hand({{2, 0}})}, Passed},
      {"empty stock, nobody can play: round blocked", eight, 0, {Hand({{1, 0}})}, RoundBlocked},
  };
  for (const PersonCheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    DominoList deck(stock.begin(), stock.begin() + c.stock);
    DominoesMatch match = Playing(4, board, {c.hand, c.others[0], c.others[1], c.others[2]}, deck,
                                  Player::Player1, {5, 5, 5, 5});
    const TurnResult result = match.CheckIfPlayer1NeedsDominoe();
    EXPECT_EQ(result.step, c.step);
    const MatchState& s = match.State();
    // This flag is what lets tile and target presses through, so it may be set only when the
    // person really has a tile to choose.
    EXPECT_EQ(s.personMayChoose, c.step == ChooseTile);
    EXPECT_EQ(s.points, (SeatPoints{5, 5, 5, 5}));
    if (c.step == Drew) {
      ASSERT_TRUE(result.drawn);
      // The draw takes the front of the stock and appends to the back of the hand: 0-0 is taken
      // from 0-0, 2-1 and one tile remains.
      EXPECT_EQ(result.drawn->id, D(0, 0).id);
      EXPECT_EQ(s.Hand(Player::Player1).back().id, D(0, 0).id);
      EXPECT_EQ(s.DominoesDeck.size(), 1u);
    }
    EXPECT_EQ(s.phase, c.step == RoundBlocked ? MatchPhase::RoundOver : MatchPhase::Playing);
    if (c.step == RoundBlocked) {
      EXPECT_EQ(s.roundEndReason, RoundEndReason::Blocked);
    }
  }
}

TEST(PersonTurnCheck, DrawsOneTileAPerCheckUntilATileFits) {
  const Board board = BoardWith(D(6, 6));
  // All arms are open on 6. The draws bring 3-2, 1-0 and then 6-3, the first tile that fits, so
  // the fourth check offers a choice with 1 + 3 = 4 tiles in hand and 2-2 left in the stock.
  DominoesMatch match = Playing(2, board, {Hand({{5, 1}}), Hand({{4, 0}})},
                                Hand({{3, 2}, {1, 0}, {6, 3}, {2, 2}}), Player::Player1);
  EXPECT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::Drew);
  EXPECT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::Drew);
  EXPECT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::Drew);
  EXPECT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::ChooseTile);
  EXPECT_EQ(match.State().Hand(Player::Player1).size(), 4u);
  EXPECT_EQ(match.State().DominoesDeck.size(), 1u);
}

// Person to play with 6-1 and 3-2 on a 6-6 centre; seat 2 waits.
DominoesMatch PersonChoosing() {
  DominoesMatch match = Playing(2, BoardWith(D(6, 6)), {Hand({{6, 1}, {3, 2}}), Hand({{4, 0}})},
                                Hand({{1, 1}}), Player::Player1);
  // The check is part of the setup because it turns on personMayChoose; without it the presses in
  // the tests that use this helper would be ignored.
  EXPECT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::ChooseTile);
  return match;
}

TEST(PersonSelection, SelectReselectAndDeselect) {
  DominoesMatch match = PersonChoosing();
  // Button numbers start at 1, so 2 is the 3-2. It can be selected although it fits no arm,
  // because the fit is tested only when a target is pressed. Pressing another tile moves the
  // selection, and pressing the same one again clears it to -1.
  EXPECT_EQ(match.OnDominoButtonClick(2), SelectionResult::Selected);
  EXPECT_EQ(match.State().movedForward, 2);
  EXPECT_EQ(match.OnDominoButtonClick(1), SelectionResult::Selected);
  EXPECT_EQ(match.State().movedForward, 1);
  EXPECT_EQ(match.OnDominoButtonClick(1), SelectionResult::Deselected);
  EXPECT_EQ(match.State().movedForward, -1);
}

TEST(PersonSelection, BadPressesChangeNothing) {
  // The setUp step brings the match into the wanted situation, and press returns true if the match
  // accepted the press.
  struct Case {
    const char* what;
    std::function<void(DominoesMatch&)> setUp;
    std::function<bool(DominoesMatch&)> press;
  };
  const auto none = [](DominoesMatch&) {};
  const auto select2 = [](DominoesMatch& m) { m.OnDominoButtonClick(2); };
  const auto decide = [](DominoesMatch& m) { m.PersonTimedOut(); };
  const auto tile = [](int n) {
    // The number is captured by value because the returned function runs long after this call and
    // its parameter are gone.
    return [n](DominoesMatch& m) { return m.OnDominoButtonClick(n) != SelectionResult::Ignored; };
  };
  const auto target = [](const char* side) {
    // Only the pointer is captured, which works because the callers pass string literals, and
    // those live for the whole program.
    return [side](DominoesMatch& m) { return m.ConnectDominoRequest(side).placed; };
  };
  const Case cases[] = {
      {"tile press beyond the hand", none, tile(3)},
      {"tile press 0", none, tile(0)},
      {"negative tile press", none, tile(-4)},
      {"target press with nothing selected", none, target("UP")},
      {"target the selected 3-2 does not fit", select2, target("LEFT")},
      {"unknown side text", select2, target("up")},
      {"empty side text", select2, target("")},
      {"tile press after the match is decided", decide, tile(1)},
      {"target press after the match is decided", decide, target("UP")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DominoesMatch match = PersonChoosing();
    c.setUp(match);
    // Taken after setUp, so the comparison covers the press alone and not the selection or the
    // time-out before it.
    const std::string before = Snapshot(match.State());
    EXPECT_FALSE(c.press(match));
    EXPECT_EQ(Snapshot(match.State()), before);
  }
}

TEST(PersonSelection, PressesWhileItIsNotThePersonsTurnAreIgnored) {
  // Seat 2 to play; and the person's own turn before the check has shown the buttons.
  DominoesMatch computerTurn =
      Playing(2, BoardWith(D(6, 6)), {Hand({{6, 1}}), Hand({{6, 0}})}, {}, Player::Player2);
  DominoesMatch beforeCheck =
      Playing(2, BoardWith(D(6, 6)), {Hand({{6, 1}}), Hand({{6, 0}})}, {}, Player::Player1);
  // The person's 6-1 fits the open 6 on the upper arm in both matches, so the refusals come from
  // the state of the turn and not from the tile. A direct PlaceTile for seat 1 needs the earlier
  // check just as the buttons do.
  for (DominoesMatch* match : {&computerTurn, &beforeCheck}) {
    const std::string before = Snapshot(match->State());
    EXPECT_EQ(match->OnDominoButtonClick(1), SelectionResult::Ignored);
    EXPECT_FALSE(match->ConnectDominoRequest("UP").placed);
    EXPECT_FALSE(match->PlaceTile(Player::Player1, 0, Arm::Up).placed);
    EXPECT_EQ(Snapshot(match->State()), before);
  }
}

TEST(PersonPlacement, PlacesScoresAndHandsOver) {
  DominoesMatch match = PersonChoosing();
  ASSERT_EQ(match.OnDominoButtonClick(1), SelectionResult::Selected);
  // 6-1 on the right of 6-6: 12 + 1 = 13, no points.
  const PlacementResult result = match.ConnectDominoRequest("RIGHT");
  ASSERT_TRUE(result.placed);
  EXPECT_EQ(result.tile.id, D(6, 1).id);
  EXPECT_EQ(result.geometry.position, (BoardPoint{130, 0}));
  EXPECT_EQ(result.count, 13);
  EXPECT_FALSE(result.scored);
  EXPECT_EQ(result.end, PlacementEnd::PlayOn);
  // State() is bound by reference and read after the placement. Placing clears the selection and
  // the permission to choose but does not pass the turn, which takes the GiveTurn call at the end.
  const MatchState& s = match.State();
  EXPECT_EQ(s.movedForward, -1);
  EXPECT_FALSE(s.personMayChoose);
  EXPECT_EQ(s.board.numberOnRight, 1);
  EXPECT_EQ(s.Hand(Player::Player1).size(), 1u);
  EXPECT_EQ(match.GiveTurn(), Player::Player2);
}

// The points are the scores before the placement, gained is what the tile adds for its seat, and
// winner stays empty unless the placement ends the match.
struct PlacementEndCase {
  const char* what;
  int seats;
  std::array<DominoList, 4> hands;
  SeatPoints points;
  Player seat;
  int handIndex;
  Arm arm;
  int gained;
  PlacementEnd end;
  std::optional<Player> winner;
};

TEST(PlacementScoring, PointsRoundEndAndMatchEnd) {
  // Centre 6-6 with 6-4 on the right: a tile on the left ending in 1 counts 4 + 1 = 5.
  const Board board = BoardWith(D(6, 6), {{Arm::Right, D(6, 4)}});
  using enum PlacementEnd;
  // A win is looked for after each placement that leaves tiles in the hand, even one that scores
  // nothing, and in seat order: seat 1 with 55 wins over seat 3 with 60. Emptying the hand takes
  // priority and ends only the round, so 45 + 5 = 50 names no winner yet. In the last case 4 + 3 =
  // 7 scores nothing, and seat 1 stays at 49.
  const PlacementEndCase cases[] = {
      {"seat 2 at 48 makes 5 and wins with 53",
       2,
       {Hand({{3, 0}}), Hand({{6, 1}, {2, 0}})},
       {0, 48, 0, 0},
       Player::Player2,
       0,
       Arm::Left,
       5,
       MatchWon,
       Player::Player2},
      {"a count of 5 below the winning points plays on",
       2,
       {Hand({{3, 0}}), Hand({{6, 1}, {2, 0}})},
       {0, 10, 0, 0},
       Player::Player2,
       0,
       Arm::Left,
       5,
       PlayOn,
       std::nullopt},
      {"seat 3 at 60 makes a 0 count, seat 1 at 55 wins first",
       3,
       {Hand({{3, 0}}), Hand({{2, 0}}), Hand({{4, 1}, {5, 0}})},
       {55, 0, 60, 0},
       Player::Player3,
       0,
       Arm::Right,
       0,
       MatchWon,
       Player::Player1},
      {"going out to 50 ends only the round",
       2,
       {Hand({{3, 0}}), Hand({{6, 1}})},
       {0, 45, 0, 0},
       Player::Player2,
       0,
       Arm::Left,
       5,
       RoundOver,
       std::nullopt},
      {"a non-scoring count changes no score",
       4,
       {Hand({{3, 0}}), Hand({{2, 0}}), Hand({{5, 0}}), Hand({{6, 3}, {1, 0}})},
       {49, 0, 0, 0},
       Player::Player4,
       0,
       Arm::Left,
       0,
       PlayOn,
       std::nullopt},
  };
  for (const PlacementEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    DominoesMatch match = Playing(c.seats, board, c.hands, Hand({{0, 0}}), c.seat, c.points);
    const PlacementResult result = match.PlaceTile(c.seat, c.handIndex, c.arm);
    ASSERT_TRUE(result.placed);
    EXPECT_EQ(result.pointsGained, c.gained);
    // The reported total already includes the gain, as in 48 + 5 = 53, and equals the old score
    // when nothing was gained.
    EXPECT_EQ(result.seatTotal, c.points[static_cast<std::size_t>(c.seat)] + c.gained);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.winner, c.winner);
    const MatchState& s = match.State();
    EXPECT_EQ(s.winner, c.winner);
    const MatchPhase phase = c.end == MatchWon    ? MatchPhase::MatchOver
                             : c.end == RoundOver ? MatchPhase::RoundOver
                                                  : MatchPhase::Playing;
    EXPECT_EQ(s.phase, phase);
    // Once the round or the match is over, no seat may receive the turn.
    if (c.end != PlayOn) {
      EXPECT_FALSE(match.GiveTurn());
    }
  }
}

TEST(PlacementScoring, AWinReachedByGoingOutIsDecidedAtTheNextRoundsFirstPlacement) {
  const Board board = BoardWith(D(6, 6), {{Arm::Right, D(6, 4)}});
  DominoesMatch match = Playing(2, board, {Hand({{3, 0}}), Hand({{6, 1}})}, Hand({{0, 0}}),
                                Player::Player2, {0, 45, 0, 0});
  // The 6-1 is the seat's last tile. It lifts the score from 45 to 50, but the round end is
  // reported and the winner stays empty.
  ASSERT_EQ(match.PlaceTile(Player::Player2, 0, Arm::Left).end, PlacementEnd::RoundOver);
  EXPECT_EQ(match.State().Points(Player::Player2), 50);
  EXPECT_FALSE(match.State().winner);

  // Next round, dealt by hand: seat 1 opens with 6-6, seat 2 plays first and does not score.
  ASSERT_TRUE(match.RoundReset());
  // A copy is edited and loaded back, so the hands are known while the scores carried over from
  // the first round are kept.
  MatchState next = match.State();
  EXPECT_EQ(next.phase, MatchPhase::BetweenRounds);
  // The 6-6 opens with 12 and no bonus. Seat 2 then plays 6-2 for 12 + 2 = 14, which scores
  // nothing, so the win can come only from the 50 points it already had.
  next.hands = {Hand({{6, 6}, {2, 1}}), Hand({{6, 2}, {5, 0}}), {}, {}};
  next.phase = MatchPhase::Dealt;
  match.LoadState(next);
  ASSERT_EQ(match.MoveFirstDominoe().kind, OpeningKind::Opened);
  ASSERT_EQ(match.GiveTurn(), Player::Player2);
  const TurnResult turn = match.CPUDecisionOnTurn();
  ASSERT_EQ(turn.step, TurnStep::Placed);
  EXPECT_EQ(turn.placement.end, PlacementEnd::MatchWon);
  EXPECT_EQ(match.State().winner, Player::Player2);
}

TEST(ComputerTurn, PlaysByItsArmOrderDrawsOneByOneThenPasses) {
  // Open values up 1, right 2, down 4, left 6.
  const Board board =
      BoardWith(D(6, 6), {{Arm::Up, D(6, 1)}, {Arm::Right, D(6, 2)}, {Arm::Down, D(6, 4)}});
  DominoesMatch match = Playing(3, board, {Hand({{3, 3}}), Hand({{5, 5}}), Hand({{6, 2}, {4, 1}})},
                                Hand({{5, 3}}), Player::Player3);
  // The 6-2 comes first in the hand and fits the right or left arm, yet 4-1 is placed on the upper
  // arm: the order of the arms counts for more than the order of the hand.
  const TurnResult placed = match.CPUDecisionOnTurn();
  ASSERT_EQ(placed.step, TurnStep::Placed);
  EXPECT_EQ(placed.placement.tile.id, D(4, 1).id);
  EXPECT_EQ(placed.placement.geometry.arm, Arm::Up);

  // Seat 2 holds 5-5 only: draws 5-3 (no fit: open values up 4, down 4, right 2, left 6),
  // then with an empty stock and seat 3's 6-2 still playable passes.
  ASSERT_EQ(match.GiveTurn(), Player::Player1);
  ASSERT_EQ(match.GiveTurn(), Player::Player2);
  const TurnResult drew = match.CPUDecisionOnTurn();
  ASSERT_EQ(drew.step, TurnStep::Drew);
  EXPECT_EQ(drew.drawn->id, D(5, 3).id);
  EXPECT_EQ(match.CPUDecisionOnTurn().step, TurnStep::Passed);
  EXPECT_EQ(PassDelay(Player::Player2, 0), 2);
}

TEST(ComputerTurn, FullHandPassesWithTheSeat2Exception) {
  const Board board = BoardWith(D(6, 6));
  DominoList nine = Hand({{5, 5}, {5, 3}, {5, 1}, {5, 0}, {3, 3}, {3, 1}, {1, 1}, {3, 0}, {1, 0}});
  for (const Player seat : {Player::Player2, Player::Player4}) {
    // Seat 1 keeps 6-1, which fits the centre, so the round is not blocked and the full hand gives
    // a pass.
    std::array<DominoList, 4> hands{Hand({{6, 1}}), Hand({{2, 0}}), Hand({{2, 1}}), Hand({{4, 2}})};
    hands[static_cast<std::size_t>(seat)] = nine;
    DominoesMatch match = Playing(4, board, hands, Hand({{4, 4}}), seat);
    EXPECT_EQ(match.CPUDecisionOnTurn().step, TurnStep::Passed);
    // The hand stays at nine, which proves that the 4-4 in the stock was not drawn before passing.
    EXPECT_EQ(match.State().Hand(seat).size(), 9u);
    // With 1 as the second argument seat 2 waits 0 and seat 4 waits 2. With 0 seat 2 also waits 2,
    // as the previous test checks.
    EXPECT_EQ(PassDelay(seat, 1), seat == Player::Player2 ? 0.0 : 2.0);
  }
}

TEST(ComputerTurn, BlockedBoardEndsTheRound) {
  // The upper arm is open on 1 and the others on 6, so neither 3-2 nor 5-5 fits, and the stock is
  // empty. The scores must stay as they are, since a blocked round awards nothing.
  const Board board = BoardWith(D(6, 6), {{Arm::Up, D(6, 1)}});
  DominoesMatch match =
      Playing(2, board, {Hand({{3, 2}}), Hand({{5, 5}})}, {}, Player::Player2, {10, 20, 0, 0});
  EXPECT_EQ(match.CPUDecisionOnTurn().step, TurnStep::RoundBlocked);
  EXPECT_EQ(match.State().phase, MatchPhase::RoundOver);
  EXPECT_EQ(match.State().roundEndReason, RoundEndReason::Blocked);
  EXPECT_EQ(match.State().points, (SeatPoints{10, 20, 0, 0}));
}

TEST(ComputerTurn, TwoFullHandsThatCannotPlayEndTheRoundInsteadOfPassingForEver) {
  const Board board = BoardWith(D(6, 6));
  const DominoList full1 =
      Hand({{5, 5}, {5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}, {4, 4}, {4, 3}, {4, 2}});
  const DominoList full2 =
      Hand({{4, 1}, {4, 0}, {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 2}, {2, 1}, {2, 0}});
  // Neither hand contains a 6, the only open value. The stock does hold fitting tiles, but with
  // nine tiles each nobody may draw them, so a stock that is not empty is no proof that play can
  // go on.
  DominoesMatch match = Playing(2, board, {full1, full2, {}, {}}, Hand({{6, 5}, {6, 4}}),
                                Player::Player2, {5, 0, 0, 0});
  EXPECT_EQ(match.CPUDecisionOnTurn().step, TurnStep::RoundBlocked);
  EXPECT_EQ(match.State().roundEndReason, RoundEndReason::Blocked);
  EXPECT_EQ(match.State().points, (SeatPoints{5, 0, 0, 0}));

  DominoesMatch person =
      Playing(2, board, {full1, full2, {}, {}}, Hand({{6, 5}, {6, 4}}), Player::Player1);
  // The person's check has to reach the same verdict as the computer's turn, otherwise the round
  // would end or continue depending on whose turn came first.
  EXPECT_EQ(person.CheckIfPlayer1NeedsDominoe().step, TurnStep::RoundBlocked);
}

TEST(ComputerTurn, IgnoredForThePersonsSeatOrOutsidePlay) {
  DominoesMatch match = PersonChoosing();
  const std::string before = Snapshot(match.State());
  EXPECT_EQ(match.CPUDecisionOnTurn().step, TurnStep::Ignored);
  EXPECT_EQ(match.CPUDecisionOnTurnMaster().step, TurnStep::Ignored);
  EXPECT_EQ(Snapshot(match.State()), before);
}

TEST(MasterComputerMove, TheFoundTileIsPlayedAfterTheHandIsResorted) {
  // Seat 2 drew 2-0 last; the search finds 6-3 on the left at position 1; the hand
  // arrangement then moves 4-3 to position 1 before the move is made.
  const Board board =
      BoardWith(D(6, 6), {{Arm::Up, D(6, 1)}, {Arm::Right, D(6, 2)}, {Arm::Down, D(6, 4)}});
  DominoesMatch match = Playing(2, board, {Hand({{5, 5}}), Hand({{2, 0}, {6, 3}, {4, 3}})},
                                Hand({{0, 0}}), Player::Player2);
  // The search remembers its move without playing it. Position 1 counts from zero and is the 6-3
  // in the hand 2-0, 6-3, 4-3.
  const ScoringMove found = match.PlayerTurn();
  ASSERT_EQ(found.maxIndex, 1);
  ASSERT_EQ(found.maxDictionaryName, "Left");
  match.ArangeDominoes();
  // Confirms that the sort really changed what lies at position 1. Playing by position would now
  // pick 4-3, which does not fit the left arm's 6, so the remembered move must be tied to the
  // tile.
  ASSERT_EQ(match.State().Hand(Player::Player2)[1].id, D(4, 3).id);
  const TurnResult result = match.CPUDecisionOnTurnMaster();
  ASSERT_EQ(result.step, TurnStep::Placed);
  EXPECT_EQ(result.placement.tile.id, D(6, 3).id);
  EXPECT_EQ(result.placement.geometry.arm, Arm::Left);
  // The open ends after the move are 1, 2, 4 and 3, which add up to 10.
  EXPECT_EQ(result.placement.pointsGained, 10);
}

TEST(MasterComputerMove, WithoutAFoundMoveTheSeatDraws) {
  const Board board = BoardWith(D(6, 6));
  DominoesMatch match =
      Playing(2, board, {Hand({{5, 5}}), Hand({{2, 0}})}, Hand({{0, 0}}), Player::Player2);
  // No scoring move was found and 2-0 does not fit a 6, so the master decision falls back to
  // drawing from the stock.
  EXPECT_FALSE(match.PlayerTurn().Found());
  const TurnResult result = match.CPUDecisionOnTurnMaster();
  EXPECT_EQ(result.step, TurnStep::Drew);
}

TEST(PersonTimeOut, BestComputerSeatWinsAndNoPlacementIsAcceptedAfterwards) {
  DominoesMatch match = Playing(4, BoardWith(D(6, 6)),
                                {Hand({{6, 1}}), Hand({{2, 0}}), Hand({{2, 1}}), Hand({{4, 2}})},
                                {}, Player::Player1, {30, 20, 20, 5});
  ASSERT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::ChooseTile);
  ASSERT_EQ(match.OnDominoButtonClick(1), SelectionResult::Selected);
  // The person is left out although 30 is the highest score. Seats 2 and 3 tie at 20 and the lower
  // seat wins, without having reached the 50 points.
  EXPECT_EQ(match.PersonTimedOut(), Player::Player2);
  const MatchState& s = match.State();
  EXPECT_EQ(s.phase, MatchPhase::MatchOver);
  EXPECT_EQ(s.winner, Player::Player2);
  EXPECT_FALSE(s.personMayChoose);
  EXPECT_EQ(s.points, (SeatPoints{30, 20, 20, 5}));
  EXPECT_FALSE(match.ConnectDominoRequest("UP").placed);
  EXPECT_FALSE(match.PlaceTile(Player::Player1, 0, Arm::Up).placed);
  // A second time-out returns nothing, so the winner already named cannot be replaced.
  EXPECT_FALSE(match.PersonTimedOut());
  // A turn check or a hand-over still pending from before changes nothing either.
  EXPECT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::Ignored);
  EXPECT_FALSE(match.GiveTurn());
  EXPECT_EQ(s.Hand(Player::Player1).size(), 1u);
}

TEST(PersonTimeOut, IgnoredOnAComputersTurn) {
  DominoesMatch match =
      Playing(2, BoardWith(D(6, 6)), {Hand({{6, 1}}), Hand({{2, 0}})}, {}, Player::Player2);
  // The time-out applies only while it is the person's turn; here seat 2 is to play and the match
  // goes on.
  EXPECT_FALSE(match.PersonTimedOut());
  EXPECT_EQ(match.State().phase, MatchPhase::Playing);
}

TEST(HandArrangement, SortsEveryHandAndTheSelectionFollowsItsTile) {
  DominoesMatch match =
      Playing(2, BoardWith(D(6, 6)), {Hand({{1, 0}, {6, 2}, {6, 5}}), Hand({{0, 0}, {4, 4}})}, {},
              Player::Player1);
  ASSERT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::ChooseTile);
  ASSERT_EQ(match.OnDominoButtonClick(2), SelectionResult::Selected);  // 6-2
  // Higher tiles go first, so the person's hand becomes 6-5, 6-2, 1-0. The selected 6-2 is then at
  // index 1, which is button 2, and movedForward must name that button.
  match.ArangeDominoes();
  const MatchState& s = match.State();
  EXPECT_EQ(s.Hand(Player::Player1)[0].id, D(6, 5).id);
  EXPECT_EQ(s.Hand(Player::Player2)[0].id, D(4, 4).id);
  EXPECT_EQ(s.movedForward, 2);
  EXPECT_EQ(s.Hand(Player::Player1)[1].id, D(6, 2).id);
}

TEST(Resets, RoundResetKeepsScoresAndFullResetClearsEverything) {
  SeededRandom random(21);
  DominoesMatch match;
  ASSERT_TRUE(match.StartGame(4, 150, random.AsRange()));
  EXPECT_FALSE(match.RoundReset());  // only after a round ended
  // The state is copied and edited to stand for a finished round, which avoids playing one just to
  // reach this phase.
  MatchState state = match.State();
  state.phase = MatchPhase::RoundOver;
  state.points = {5, 10, 0, 20};
  state.turn = Player::Player3;
  match.LoadState(state);
  ASSERT_TRUE(match.RoundReset());
  const MatchState& s = match.State();
  EXPECT_EQ(TilesOnTable(s), 0);
  EXPECT_FALSE(s.turn);
  EXPECT_EQ(s.points, (SeatPoints{5, 10, 0, 20}));
  // The full tile set is separate from the hands, stock and board that TilesOnTable counts, so its
  // per-tile marks have to be checked on their own.
  for (const Domino& tile : s.Dominoes) {
    EXPECT_FALSE(tile.isAddedToDominoesDeck);
    EXPECT_FALSE(tile.connected);
  }
  ASSERT_TRUE(match.StartGameOnRoundComplete(random.AsRange()));
  EXPECT_EQ(TilesOnTable(match.State()), 28);
  EXPECT_FALSE(match.StartGameOnRoundComplete(random.AsRange()));  // already dealt

  // Unlike RoundReset, this is accepted while a round is dealt, and it also drops the scores and
  // the number of seats.
  match.ResetGame();
  const MatchState& r = match.State();
  EXPECT_EQ(r.phase, MatchPhase::Idle);
  EXPECT_EQ(r.numberOfPlayers, 0);
  EXPECT_EQ(r.points, (SeatPoints{}));
  EXPECT_FALSE(r.winner);
  EXPECT_FALSE(r.turn);
  EXPECT_EQ(TilesOnTable(r), 0);
  EXPECT_FALSE(match.GiveTurn());
}

// Plays whole matches through the state machine the way the manager will: the person places
// the first fitting tile on its first fitting arm, computer seats by their rules.
struct MatchLog {
  // Collects openings, turn steps, placed tiles with their arms and round ends as text, so that
  // two runs can be compared as a whole.
  std::string log;
  std::optional<Player> winner;
  int winnerPoints = 0;
};

MatchLog PlayWholeMatch(int seats, unsigned seed, bool master) {
  // One generator serves every deal of the match, so the seed alone fixes the complete course of
  // play.
  SeededRandom random(seed);
  DominoesMatch match;
  MatchLog out;
  std::ostringstream log;
  EXPECT_TRUE(match.StartGame(seats, 50, random.AsRange()));
  // Each pass handles one step for the current phase. The limit turns a match that never finishes
  // into a test failure instead of a hang.
  for (int step = 0; step < 20000; ++step) {
    const MatchState& s = match.State();
    // All 28 tiles must be on the table after every step, except between rounds, when the reset
    // has cleared it and nothing has been dealt.
    EXPECT_EQ(TilesOnTable(s) == 28 || s.phase == MatchPhase::BetweenRounds, true);
    switch (s.phase) {
      case MatchPhase::Dealt: {
        const OpeningResult opening = match.MoveFirstDominoe();
        log << "open" << (opening.opening ? opening.opening->tile.name : "-") << ' ';
        // After a deal without an opening double the phase is already RoundOver, so there is no
        // turn to pass and the next step deals with the round end.
        if (opening.kind == OpeningKind::Opened) {
          match.GiveTurn();
        }
        break;
      }
      case MatchPhase::RoundOver:
        log << "end:" << ToName(*s.roundEndReason) << ' ';
        match.RoundReset();
        break;
      case MatchPhase::BetweenRounds:
        match.StartGameOnRoundComplete(random.AsRange());
        break;
      case MatchPhase::MatchOver:
        out.winner = s.winner;
        out.winnerPoints = s.winner ? s.Points(*s.winner) : 0;
        out.log = log.str();
        return out;
      case MatchPhase::Playing: {
        TurnResult result;
        if (s.turn == Player::Player1) {
          result = match.CheckIfPlayer1NeedsDominoe();
          if (result.step == TurnStep::ChooseTile) {
            const DominoList& hand = match.State().Hand(Player::Player1);
            // The hand is a live reference that shrinks when the tile is placed. The placed flag
            // ends the outer loop, and the break leaves the inner one, before another tile is
            // tried.
            for (std::size_t i = 0; i < hand.size() && !result.placement.placed; ++i) {
              for (const Arm arm : kAllArms) {
                if (match.State().board.Fits(hand[i], arm)) {
                  // The index counts from zero and the buttons from one, hence the added 1.
                  match.OnDominoButtonClick(static_cast<int>(i) + 1);
                  result.placement = match.ConnectDominoRequest(ToName(arm));
                  break;
                }
              }
            }
            EXPECT_TRUE(result.placement.placed);
            // The check returned ChooseTile. Changing it to Placed lets the code below log and
            // pass on the person's move in the same way as a computer's.
            result.step = TurnStep::Placed;
          }
        } else if (master && match.PlayerTurn().Found()) {
          // The hand is sorted between the search and the move on purpose, so whole matches also
          // depend on the found tile surviving a change of position.
          match.ArangeDominoes();
          result = match.CPUDecisionOnTurnMaster();
          EXPECT_EQ(result.step, TurnStep::Placed);
          // The search accepts only moves that score, so the count reached by the move must be a
          // scoring one.
          EXPECT_TRUE(IsScoringCount(result.placement.count));
        } else {
          result = match.CPUDecisionOnTurn();
        }
        log << static_cast<int>(result.step);
        if (result.step == TurnStep::Placed) {
          log << result.placement.tile.name << ToName(result.placement.geometry.arm) << ' ';
          match.ArangeDominoes();
          // If the placement ended the round or the match, the turn is not passed; the next step
          // acts on the new phase.
          if (result.placement.end == PlacementEnd::PlayOn) {
            match.GiveTurn();
          }
        } else if (result.step == TurnStep::Passed) {
          match.GiveTurn();
        } else if (result.step == TurnStep::Drew) {
          // Drawing keeps the turn, so there is no GiveTurn here and the same seat is checked
          // again on the next step. A blocked round needs no branch because its phase has already
          // changed.
          match.ArangeDominoes();
        }
        break;
      }
      case MatchPhase::Idle:
        ADD_FAILURE() << "idle during a match";
        // The log goes back without a winner, so the caller's winner assertion stops the test as
        // well.
        return out;
    }
  }
  ADD_FAILURE() << "match did not end";
  return out;
}

TEST(WholeMatch, EveryMatchEndsWithAWinnerAtTheWinningPointsAndReplaysExactly) {
  // Covers 3 seat counts, 2 playing styles and 60 seeds, 360 matches in all, each played twice.
  for (int seats = 2; seats <= 4; ++seats) {
    for (const bool master : {false, true}) {
      for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(::testing::Message()
                     << seats << " seats, seed " << seed << " master " << master);
        const MatchLog first = PlayWholeMatch(seats, seed, master);
        // Has to be an assertion that stops the test, because the next line reads the winner out
        // of the optional.
        ASSERT_TRUE(first.winner);
        EXPECT_TRUE(IsSeatAtTable(*first.winner, seats));
        // Nobody times out in these matches, so each win has to come from reaching the 50 points.
        EXPECT_GE(first.winnerPoints, 50);
        const MatchLog again = PlayWholeMatch(seats, seed, master);
        EXPECT_EQ(first.log, again.log);
      }
    }
  }
}

}  // namespace
}  // namespace quarzel::rules
