#pragma once

#include <filesystem>

namespace quarzel {

// Folder for the game's per-user files: $QUARZEL_DATA_DIR when set (tests, portable
// installs), else $XDG_DATA_HOME/quarzel, else ~/.local/share/quarzel. Falls back to
// ./quarzel-data when no home folder can be found at all.
std::filesystem::path DefaultDataDirectory();

}  // namespace quarzel
