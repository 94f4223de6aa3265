#pragma once

namespace quarzel {

class Engine;

// Build index of the first scene: the persistent managers and the UI canvas.
constexpr int kFirstSceneIndex = 0;

void BuildFirstScene(Engine& engine);
void RegisterScenes(Engine& engine);

}  // namespace quarzel
