#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/rules/deck.h"

namespace quarzel::rules {

// The `names` list of master mode: 219 entries in a fixed order, each two words separated by
// one space (a given name and a family name, except one nickname); 200 distinct, some
// occurring twice or three times.
const std::vector<std::string>& ComputerNames();

// SetPlayerNames in master mode: three indices drawn independently and uniformly over the
// list, repeats allowed; the names for seats 2, 3 and 4 in that order. A draw outside the
// list (a broken source) takes the first name.
std::array<std::string, 3> DrawMasterSeatNames(const RandomRange& random);

}  // namespace quarzel::rules
