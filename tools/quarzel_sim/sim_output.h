#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "engine/rules/deck.h"
#include "engine/rules/domino.h"

namespace quarzel::sim {

// A tile as [rightDots, leftDots], and a list of them, in the log lines.
nlohmann::ordered_json TileJson(const rules::Domino& tile);
nlohmann::ordered_json TilesJson(const rules::DominoList& tiles);

// The log stream for `path`: none for "", standard output for "-", else `file` opened
// anew. False (with a message on standard error) when the file cannot be written.
bool OpenLog(const std::string& path, std::ofstream& file, std::ostream*& log);

}  // namespace quarzel::sim
