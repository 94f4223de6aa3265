/*
 * Formats tiles as JSON and selects the stream that log lines go to.
 */
#include "tools/quarzel_sim/sim_output.h"

#include <iostream>

namespace quarzel::sim {

nlohmann::ordered_json TileJson(const rules::Domino& tile) {
  // The right half comes first, so readers of the log depend on this order.
  return nlohmann::ordered_json::array({tile.rightDots, tile.leftDots});
}

nlohmann::ordered_json TilesJson(const rules::DominoList& tiles) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const rules::Domino& tile : tiles)
    list.push_back(TileJson(tile));
  return list;
}

bool OpenLog(const std::string& path, std::ofstream& file, std::ostream*& log) {
  // With an empty path this null stays and the function still returns true.
  log = nullptr;
  if (path == "-") {
    log = &std::cout;
  } else if (!path.empty()) {
    file.open(path, std::ios::out | std::ios::trunc);
    if (!file) {
      std::cerr << "quarzel-sim: cannot write the log file " << path << "\n";
      return false;
    }
    // The pointer refers to the caller's `file`, which must outlive it.
    log = &file;
  }
  return true;
}

}  // namespace quarzel::sim
