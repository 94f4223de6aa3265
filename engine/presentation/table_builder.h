#pragma once

#include <functional>

#include "engine/presentation/table_refs.h"

namespace quarzel {

class Engine;

struct TableCallbacks {
  std::function<void(int)> onTileButton;      // 1-based hand position
  std::function<void(const char*)> onTarget;  // "UP", "DOWN", "RIGHT", "LEFT"
  std::function<void()> onCameraButton;
};

// Builds the match table: the perspective camera with the hands and stock fixed on
// screen, the board with its felt, centre point, markers and targets, the 28 tiles
// (children "Back Side" and "Face"), and the screen-space seat panels, icons with
// turn markers and emoji bubble, the person's tile buttons and the camera button.
// Everything survives scene loads.
TableRefs BuildMatchTable(Engine& engine, const TableCallbacks& callbacks);

}  // namespace quarzel
