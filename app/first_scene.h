#pragma once

namespace quarzel {

class Engine;
struct AppServices;

// Build index of the first scene: the persistent managers and the UI canvas.
constexpr int kFirstSceneIndex = 0;
// Build index of the online match scene, loaded for the whole room.
constexpr int kMultiPlayerSceneIndex = 1;

void BuildFirstScene(Engine& engine, AppServices& services);
void BuildMultiPlayerScene(Engine& engine);
// `services` must outlive the engine.
void RegisterScenes(Engine& engine, AppServices& services);

}  // namespace quarzel
