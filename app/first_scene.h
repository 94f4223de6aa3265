#pragma once

namespace quarzel {

class Engine;
struct AppServices;

// Build index of the first scene: the persistent managers and the UI canvas.
constexpr int kFirstSceneIndex = 0;

void BuildFirstScene(Engine& engine, AppServices& services);
// `services` must outlive the engine.
void RegisterScenes(Engine& engine, AppServices& services);

}  // namespace quarzel
