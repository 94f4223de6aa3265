#pragma once

#include "app/app_options.h"

namespace quarzel {

// Starts SDL, the engine and the first scene, and runs the frame loop in a window
// or headless until the player quits, the script ends or the screenshot is saved.
// Returns the process exit code.
int RunGame(const AppOptions& options);

}  // namespace quarzel
