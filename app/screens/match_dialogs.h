#pragma once

#include <string>

namespace quarzel {

class GameObject;
class GamePanel;

// A full-canvas dim veil under `root` that takes the presses meant for what lies below:
// the ground of the match screens' panels.
GameObject& MatchVeil(GameObject& root, const std::string& name);
// Makes `panel` scale in each time it is shown.
GamePanel& PopIn(GameObject& panel);

}  // namespace quarzel
