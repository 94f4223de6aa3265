#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/rules/deck.h"
#include "engine/rules/domino.h"

namespace quarzel::testing {

// A scripted shuffle for the master's stock: these tile ids first (in stock order), then
// the rest in id order. The deal gives the first 7 to seat 1 and the next 7 to seat 2.
inline rules::RandomRange ScriptedStock(std::vector<int> first) {
  auto order = std::make_shared<std::vector<int>>(std::move(first));
  for (int k = 0; k < rules::kDominoCount; ++k) {
    if (std::find(order->begin(), order->end(), k) == order->end())
      order->push_back(k);
  }
  auto next = std::make_shared<std::size_t>(0);
  return [order, next](int, int) { return (*order)[(*next)++ % order->size()]; };
}

}  // namespace quarzel::testing
