/*
 * Follows the tiles from the full set to the hands: building the 28 dominoes, shuffling them into
 * a stock, dealing from its front, drawing single tiles and sorting a hand. The random source is
 * passed in, so tests can use a seed, a scripted list or a broken function. Order is part of the
 * result throughout, because the deal takes consecutive tiles and the same seed must lead to the
 * same hands. Refused calls are also checked for leaving the stock and the hands untouched.
 */
#include "engine/rules/deck.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <utility>

#include "tests/engine_rules/unit/rules_fixtures.h"

namespace quarzel::rules {
namespace {

using testing::D;
using testing::Hand;
using testing::SeededRandom;

TEST(DominoSet, HoldsEachPairOfTheDoubleSixSetOnceWithItsIndexAsId) {
  const DominoSet set = MakeDominoSet();
  std::set<std::pair<int, int>> pairs;
  std::set<std::string> names;
  int doubles = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const Domino& tile = set[i];
    EXPECT_EQ(tile.id, static_cast<int>(i));
    EXPECT_FALSE(tile.IsAbsent());
    EXPECT_FALSE(tile.isAddedToDominoesDeck);
    EXPECT_FALSE(tile.connected);
    ASSERT_GE(tile.leftDots, 0);
    ASSERT_LE(tile.rightDots, 6);
    // The smaller number goes first, so that 2-5 and 5-2 would count as one pair and a duplicate
    // in either orientation would show.
    pairs.insert(
        {std::min(tile.rightDots, tile.leftDots), std::max(tile.rightDots, tile.leftDots)});
    names.insert(tile.name);
    doubles += tile.IsDouble() ? 1 : 0;
    // The lookup must give the same id for both orders of the dots.
    EXPECT_EQ(DominoIdOf(tile.rightDots, tile.leftDots), tile.id);
    EXPECT_EQ(DominoIdOf(tile.leftDots, tile.rightDots), tile.id);
  }
  // 21 mixed pairs and 7 doubles make 28.
  EXPECT_EQ(pairs.size(), 28u);
  EXPECT_EQ(names.size(), 28u);
  EXPECT_EQ(doubles, 7);
  // Dots outside 0 to 6 give the no-domino id and not some other tile's index.
  EXPECT_EQ(DominoIdOf(7, 0), kNoDominoId);
  EXPECT_EQ(DominoIdOf(-1, 0), kNoDominoId);
  EXPECT_TRUE(MakeAbsentDomino().IsAbsent());
}

// Reduces a list to its ids in order, so tests can compare which tiles it holds and in what
// sequence.
std::vector<int> Ids(const DominoList& list) {
  std::vector<int> ids;
  for (const Domino& d : list) {
    ids.push_back(d.id);
  }
  return ids;
}

TEST(Shuffle, SameSeedGivesTheSameStockAndEveryTileOnce) {
  for (unsigned seed : {1u, 7u, 12345u}) {
    DominoSet setA = MakeDominoSet();
    DominoSet setB = MakeDominoSet();
    DominoList deckA;
    DominoList deckB;
    // Two separate sources with one seed: sharing a single source would give the second shuffle
    // later draws and a different stock.
    SeededRandom randomA(seed);
    SeededRandom randomB(seed);
    ASSERT_TRUE(GenerateRandomDominoesDeck(setA, deckA, randomA.AsRange()));
    ASSERT_TRUE(GenerateRandomDominoesDeck(setB, deckB, randomB.AsRange()));
    EXPECT_EQ(Ids(deckA), Ids(deckB));
    const std::vector<int> ids = Ids(deckA);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 28u);
    // Shuffling marks each tile of the set as used.
    for (const Domino& tile : setA) {
      EXPECT_TRUE(tile.isAddedToDominoesDeck);
    }
  }
  DominoSet setC = MakeDominoSet();
  DominoList deckC;
  SeededRandom other(2);
  GenerateRandomDominoesDeck(setC, deckC, other.AsRange());
  DominoSet setD = MakeDominoSet();
  DominoList deckD;
  SeededRandom first(1);
  GenerateRandomDominoesDeck(setD, deckD, first.AsRange());
  EXPECT_NE(Ids(deckC), Ids(deckD));
}

// The script has 31 draws and three are skipped: the second 5, then the 3 and the 5 that return in
// the run 0..27. That leaves exactly 28, so order[5] is 4 and the last draw, 27, fills the last
// place.
TEST(Shuffle, RepeatedDrawsAreSkippedInDrawOrder) {
  // 5, 5, 3, then 0..27: the stock starts 5, 3, 0, 1, 2, 4, 6, ...
  std::vector<int> draws = {5, 5, 3};
  for (int k = 0; k < 28; ++k) {
    draws.push_back(k);
  }
  std::size_t next = 0;
  const auto order = ShuffleOrder([&](int, int) { return draws[next++]; });
  EXPECT_EQ(order[0], 5);
  EXPECT_EQ(order[1], 3);
  EXPECT_EQ(order[2], 0);
  EXPECT_EQ(order[5], 4);
  EXPECT_EQ(order[27], 27);
}

// These sources yield one usable number or none, so waiting for a new one would not end. The
// shuffle must still finish with all 28 tiles; their order is left open.
TEST(Shuffle, BrokenSourcesStillGiveACompleteStock) {
  struct Case {
    const char* what;
    RandomRange random;
  };
  const Case cases[] = {
      {"always 0", [](int, int) { return 0; }},
      {"always out of range", [](int, int high) { return high + 100; }},
      {"negative", [](int, int) { return -3; }},
  };
  for (const Case& c : cases) {
    const auto order = ShuffleOrder(c.random);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 28u) << c.what;
  }
}

// Each refusal is tested alone, by undoing the previous obstacle before the next call. A set with
// even one flag raised is refused, so a set that has been shuffled must have its flags lowered
// before it is used again.
TEST(Shuffle, RefusesAFilledStockSetFlagsOrNoSource) {
  SeededRandom random(3);
  DominoSet set = MakeDominoSet();
  DominoList deck = {D(1, 1)};
  EXPECT_FALSE(GenerateRandomDominoesDeck(set, deck, random.AsRange()));
  EXPECT_EQ(deck.size(), 1u);

  deck.clear();
  set[4].isAddedToDominoesDeck = true;
  EXPECT_FALSE(GenerateRandomDominoesDeck(set, deck, random.AsRange()));
  EXPECT_TRUE(deck.empty());

  set[4].isAddedToDominoesDeck = false;
  // A default RandomRange holds no function, and calling it would throw, so it has to be refused
  // beforehand.
  EXPECT_FALSE(GenerateRandomDominoesDeck(set, deck, RandomRange{}));
  EXPECT_TRUE(deck.empty());
}

// Two seats take 2 * 7 = 14 tiles and leave 14, three take 21 and leave 7, and four get only 5
// each, taking 20 and leaving 8.
TEST(Deal, HandSizesAndSeatOrder) {
  struct Case {
    int seats;
    int perHand;
    int stock;
  };
  for (const Case& c : {Case{2, 7, 14}, Case{3, 7, 7}, Case{4, 5, 8}}) {
    SCOPED_TRACE(c.seats);
    EXPECT_EQ(DealSize(c.seats), c.perHand);
    EXPECT_EQ(StockAfterDeal(c.seats), c.stock);
    DominoSet set = MakeDominoSet();
    DominoList deck;
    SeededRandom random(11);
    ASSERT_TRUE(GenerateRandomDominoesDeck(set, deck, random.AsRange()));
    // Noted before the deal, which removes the dealt tiles from the stock.
    const std::vector<int> stockOrder = Ids(deck);
    std::array<DominoList, 4> hands;
    ASSERT_TRUE(DealHands(deck, hands, c.seats));
    EXPECT_EQ(static_cast<int>(deck.size()), c.stock);
    for (int seat = 0; seat < 4; ++seat) {
      const DominoList& hand = hands[static_cast<std::size_t>(seat)];
      if (seat >= c.seats) {
        EXPECT_TRUE(hand.empty());
        continue;
      }
      // Seat s takes stock positions s*n .. s*n + n - 1, in order.
      const std::vector<int> expected(
          stockOrder.begin() + static_cast<std::ptrdiff_t>(seat) * c.perHand,
          stockOrder.begin() + static_cast<std::ptrdiff_t>(seat + 1) * c.perHand);
      EXPECT_EQ(Ids(hand), expected);
    }
    EXPECT_EQ(Ids(deck), std::vector<int>(stockOrder.end() - c.stock, stockOrder.end()));
  }
}

TEST(Deal, BadSeatCountsOrAShortStockMoveNothing) {
  std::array<DominoList, 4> hands;
  DominoList deck = Hand({{1, 0}, {2, 0}});
  for (int seats : {0, 1, 5, -2}) {
    EXPECT_FALSE(DealHands(deck, hands, seats));
  }
  // Two seats need 14 tiles and the stock has 2, so nothing is dealt at all; a partial deal would
  // leave uneven hands.
  EXPECT_FALSE(DealHands(deck, hands, 2));
  EXPECT_EQ(deck.size(), 2u);
  for (const DominoList& hand : hands) {
    EXPECT_TRUE(hand.empty());
  }
}

// Tiles go to the back of the hand in stock order, and the return value is how many really moved.
// Asking for 5 with one left moves 1, which makes the hand 1 + 2 + 1 = 4. An empty stock makes a
// draw fail, and a negative request moves nothing.
TEST(Deal, DistributeAndDrawTakeTheFrontOfTheStock) {
  DominoList deck = Hand({{6, 2}, {3, 1}, {0, 0}});
  DominoList hand = Hand({{5, 5}});
  EXPECT_EQ(DistributeDominoes(deck, hand, 2), 2);
  EXPECT_EQ(Ids(hand), (std::vector<int>{D(5, 5).id, D(6, 2).id, D(3, 1).id}));
  EXPECT_EQ(DistributeDominoes(deck, hand, 5), 1);
  EXPECT_FALSE(DrawDomino(deck, hand));
  EXPECT_EQ(hand.size(), 4u);
  EXPECT_EQ(DistributeDominoes(deck, hand, -1), 0);
}

TEST(HandSort, RightDotsThenLeftDotsDescendingAndStable) {
  struct Case {
    DominoList hand;
    std::vector<std::pair<int, int>> sorted;
  };
  const Case cases[] = {
      {Hand({{1, 0}, {6, 2}, {4, 1}, {6, 5}}), {{6, 5}, {6, 2}, {4, 1}, {1, 0}}},
      // Sorted by rightDots first, even when leftDots is larger.
      {Hand({{2, 6}, {3, 0}}), {{3, 0}, {2, 6}}},
      {Hand({{0, 0}}), {{0, 0}}},
      {DominoList{}, {}},
  };
  for (const Case& c : cases) {
    DominoList hand = c.hand;
    SortHand(hand);
    ASSERT_EQ(hand.size(), c.sorted.size());
    for (std::size_t i = 0; i < hand.size(); ++i) {
      EXPECT_EQ(hand[i].rightDots, c.sorted[i].first);
      EXPECT_EQ(hand[i].leftDots, c.sorted[i].second);
    }
  }
  // Equal keys keep their order: tell the copies apart by name.
  DominoList ties = Hand({{4, 2}, {4, 2}, {5, 0}});
  ties[0].name = "first";
  ties[1].name = "second";
  SortHand(ties);
  // 5-0 moves to the front, so the two equal tiles end up at positions 1 and 2, still in their old
  // order.
  EXPECT_EQ(ties[1].name, "first");
  EXPECT_EQ(ties[2].name, "second");
}

// The result is the position in the hand, or -1 when the tile is not there, so callers must test
// it before indexing.
TEST(HandSort, FindDominoLooksUpByIdentity) {
  const DominoList hand = Hand({{6, 2}, {4, 1}});
  EXPECT_EQ(FindDomino(hand, D(4, 1).id), 1);
  EXPECT_EQ(FindDomino(hand, D(3, 3).id), -1);
}

}  // namespace
}  // namespace quarzel::rules
