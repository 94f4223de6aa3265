#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/rules/domino.h"

namespace quarzel::rules {

// A uniform random integer in [low, high], both included. The engine's general random
// source in the game; a seeded source in tests and the simulator.
using RandomRange = std::function<int(int low, int high)>;

using DominoList = std::vector<Domino>;

// Stock order of a shuffle: draw k uniformly from 0..27, skip tiles already taken, until all
// 28 are taken. Draws outside 0..27 count as repeats. A source that keeps repeating past a
// bound (a broken source) no longer stalls the game: the tiles still missing are then taken
// by drawing among the remaining ones, which keeps the order uniform for a sound source.
std::array<int, kDominoCount> ShuffleOrder(const RandomRange& random);

// GenerateRandomDominoesDeck: fills `deck` with all 28 tiles of `dominoes` in shuffled order
// and marks them isAddedToDominoesDeck. Needs an empty deck and every flag clear (the resets
// make both true); otherwise returns false and changes nothing.
bool GenerateRandomDominoesDeck(DominoSet& dominoes, DominoList& deck, const RandomRange& random);

// Tiles per hand at the deal: 7 with two or three seats, 5 with four; 0 for other counts.
int DealSize(int seats);
// Tiles left in the stock after the deal: 14, 7, 8.
int StockAfterDeal(int seats);

// DistributeDominoesToPlayerN: moves `count` tiles from the front of the stock to the end of
// the hand (fewer when the stock runs short). Returns how many were moved.
int DistributeDominoes(DominoList& deck, DominoList& hand, int count);

// Draws element 0 of the stock onto the end of the hand. False with an empty stock.
bool DrawDomino(DominoList& deck, DominoList& hand);

// The deal of a match or round: seat 1 takes the first DealSize tiles of the stock, then
// seat 2, and so on for the seats at the table. Returns false (nothing moved) for a seat
// count outside 2..4 or a stock without enough tiles.
bool DealHands(DominoList& deck, std::array<DominoList, 4>& hands, int seats);

// The hand order of ArangeDominoes: rightDots descending, then leftDots descending; stable.
void SortHand(DominoList& hand);

// 0-based position of the tile with this id in the list, or -1.
int FindDomino(const DominoList& list, int dominoId);

}  // namespace quarzel::rules
