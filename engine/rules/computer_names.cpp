/*
 * Supplies display names for three computer seats from one fixed list. DrawMasterSeatNames asks
 * the caller's random source for a position per seat and copies out the name found there, so the
 * source alone decides the outcome. The list is built once and shared read-only, and no draw is
 * remembered, neither within a call nor between calls.
 */
#include "engine/rules/computer_names.h"

#include <cstddef>

namespace quarzel::rules {

const std::vector<std::string>& ComputerNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and callers need no copy. Positions matter: inserting, removing or sorting entries changes
  // which name a given random number yields. Repeated entries also carry weight: under a uniform
  // source, a name listed twice among the 219 is drawn with chance 2/219 rather than 1/219.
  static const std::vector<std::string> names = {
      "Amara Abbott",   "Bruno Dumont",   "Celia Gallo",    "Dario Jensen",  "Elena Castillo",
      "Felix Falk",     "Greta Ivanova",  "Hugo Brandt",    "Ines Eriksen",  "Jonas Hartley",
      "Felix Falk",     "Katya Abbott",   "Lucas Dumont",   "Maren Gallo",   "Nico Jensen",
      "Olga Castillo",  "Pavel Falk",     "Quinn Ivanova",  "Rosa Brandt",   "Silas Eriksen",
      "Tessa Hartley",  "Quinn Ivanova",  "Amara Brandt",   "Bruno Eriksen", "Celia Hartley",
      "Dario Abbott",   "Elena Dumont",   "Felix Gallo",    "Greta Jensen",  "Hugo Castillo",
      "Ines Falk",      "Jonas Ivanova",  "Hugo Castillo",  "Katya Brandt",  "Lucas Eriksen",
      "Maren Hartley",  "Nico Abbott",    "Olga Dumont",    "Pavel Gallo",   "Quinn Jensen",
      "Rosa Castillo",  "Silas Falk",     "Tessa Ivanova",  "Silas Falk",    "Amara Castillo",
      "Bruno Falk",     "Celia Ivanova",  "Dario Brandt",   "Elena Eriksen", "Felix Hartley",
      "Greta Abbott",   "Hugo Dumont",    "Ines Gallo",     "Jonas Jensen",  "Jonas Jensen",
      "Katya Castillo", "Lucas Falk",     "Maren Ivanova",  "Nico Brandt",   "Olga Eriksen",
      "Pavel Hartley",  "Quinn Abbott",   "Rosa Dumont",    "Silas Gallo",   "Tessa Jensen",
      "Amara Dumont",   "Amara Dumont",   "Bruno Gallo",    "Celia Jensen",  "Dario Castillo",
      "Elena Falk",     "Felix Ivanova",  "Greta Brandt",   "Hugo Eriksen",  "Ines Hartley",
      "Jonas Abbott",   "Lucas Gallo",    "Katya Dumont",   "Lucas Gallo",   "Maren Jensen",
      "Nico Castillo",  "Olga Falk",      "Pavel Ivanova",  "Quinn Brandt",  "Rosa Eriksen",
      "Silas Hartley",  "Tessa Abbott",   "Celia Abbott",   "Amara Eriksen", "Bruno Hartley",
      "Celia Abbott",   "Dario Dumont",   "Elena Gallo",    "Felix Jensen",  "Greta Castillo",
      "Hugo Falk",      "Ines Ivanova",   "Jonas Brandt",   "Nico Dumont",   "Katya Eriksen",
      "Lucas Hartley",  "Maren Abbott",   "Nico Dumont",    "Olga Gallo",    "Pavel Jensen",
      "Quinn Castillo", "Rosa Falk",      "Silas Ivanova",  "Tessa Brandt",  "Dario Eriksen",
      "Lucky Seven",    "Amara Falk",     "Bruno Ivanova",  "Celia Brandt",  "Dario Eriksen",
      "Elena Hartley",  "Felix Abbott",   "Greta Dumont",   "Hugo Gallo",    "Ines Jensen",
      "Olga Hartley",   "Jonas Castillo", "Katya Falk",     "Lucas Ivanova", "Maren Brandt",
      "Nico Eriksen",   "Olga Hartley",   "Pavel Abbott",   "Quinn Dumont",  "Rosa Gallo",
      "Silas Jensen",   "Felix Brandt",   "Tessa Castillo", "Amara Gallo",   "Bruno Jensen",
      "Celia Castillo", "Dario Falk",     "Elena Ivanova",  "Felix Brandt",  "Greta Eriksen",
      "Hugo Hartley",   "Ines Abbott",    "Quinn Eriksen",  "Jonas Dumont",  "Katya Gallo",
      "Lucas Jensen",   "Maren Castillo", "Nico Falk",      "Olga Ivanova",  "Pavel Brandt",
      "Quinn Eriksen",  "Rosa Hartley",   "Silas Abbott",   "Hugo Ivanova",  "Tessa Dumont",
      "Amara Hartley",  "Bruno Abbott",   "Celia Dumont",   "Dario Gallo",   "Elena Jensen",
      "Felix Castillo", "Greta Falk",     "Hugo Ivanova",   "Ines Brandt",   "Silas Brandt",
      "Jonas Eriksen",  "Katya Hartley",  "Lucas Abbott",   "Maren Dumont",  "Nico Gallo",
      "Olga Jensen",    "Pavel Castillo", "Quinn Falk",     "Rosa Ivanova",  "Silas Brandt",
      "Jonas Falk",     "Tessa Eriksen",  "Amara Ivanova",  "Bruno Brandt",  "Celia Eriksen",
      "Dario Hartley",  "Elena Abbott",   "Felix Dumont",   "Greta Gallo",   "Hugo Jensen",
      "Ines Castillo",  "Amara Jensen",   "Jonas Falk",     "Katya Ivanova", "Lucas Brandt",
      "Maren Eriksen",  "Nico Hartley",   "Olga Abbott",    "Pavel Dumont",  "Quinn Gallo",
      "Rosa Jensen",    "Silas Castillo", "Celia Ivanova",  "Tessa Falk",    "Amara Jensen",
      "Bruno Castillo", "Celia Falk",     "Dario Ivanova",  "Elena Brandt",  "Felix Eriksen",
      "Greta Hartley",  "Hugo Abbott",    "Ines Dumont",    "Celia Ivanova", "Jonas Gallo",
      "Katya Jensen",   "Lucas Castillo", "Maren Falk",     "Nico Ivanova",  "Olga Brandt",
      "Pavel Eriksen",  "Quinn Hartley",  "Rosa Abbott",    "Silas Dumont"};
  return names;
}

std::array<std::string, 3> DrawMasterSeatNames(const RandomRange& random) {
  const std::vector<std::string>& names = ComputerNames();
  // Highest valid position, both ends of the draw being inclusive: 219 entries give 0 to 218.
  // Taken from the size, so it follows the list when entries are added. The list must keep at
  // least one entry, since position 0 is also the fallback below.
  const int last = static_cast<int>(names.size()) - 1;
  std::array<std::string, 3> drawn;
  // One request to the source per seat, in seat order, so a repeatable source gives the same three
  // names each time. Nothing compares a new draw with the earlier ones: positions 7, 7 and 40 give
  // the first two seats the same name.
  for (std::string& name : drawn) {
    // An empty source is not called; all three seats then get the first name.
    int index = random ? random(0, last) : 0;
    // Checked before indexing because vector's operator[] does no bounds check. A result of 219 or
    // -1 becomes 0 instead of reading outside the list.
    if (index < 0 || index > last) {
      index = 0;
    }
    name = names[static_cast<std::size_t>(index)];
  }
  return drawn;
}

}  // namespace quarzel::rules
