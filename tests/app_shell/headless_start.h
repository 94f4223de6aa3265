#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/app_services.h"
#include "app/first_scene.h"
#include "app/preference_manager.h"
#include "app/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/storage/settings_store.h"

namespace quarzel::test {

// The app's start, headless, as the test fixtures share it: the settings store over
// `settingsFolder` (attached to the preferences), the engine with `audio`, the scenes made
// with `services`, the first scene loaded and the two frames in which the managers start
// and then make their screens.
// With `screensBehindSplash` the screen manager builds the splash first and the rest
// behind it, as the program does.
inline void StartFirstScene(const std::filesystem::path& settingsFolder, AppServices& services,
                            AudioDevice& audio, std::unique_ptr<SettingsStore>& store,
                            std::unique_ptr<Engine>& engine, std::unique_ptr<Harness>& harness,
                            bool screensBehindSplash = false) {
  SettingsStoreOptions options;
  options.directory = settingsFolder;
  store = std::make_unique<SettingsStore>(options);
  PreferenceManager::UseStore(store.get());
  engine = std::make_unique<Engine>();
  engine->SetAudioDevice(&audio);
  harness = std::make_unique<Harness>(*engine);
  RegisterScenes(*engine, services);
  engine->LoadScene(kFirstSceneIndex);
  if (screensBehindSplash) {
    if (UIManager* ui = UIManager::Instance())
      ui->buildBehindSplash = true;
  }
  harness->Step(2);
}

// Frames with real time passing (at most 50 ms of it a frame) until `done` holds; false
// after `seconds`. Only for waits on a server or another process: anything else runs on
// game time.
inline bool RealTimeFramesUntil(const std::function<bool()>& done, double seconds,
                                const std::function<void(double)>& frame) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
  auto last = std::chrono::steady_clock::now();
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now > until)
      return false;
    const double dt = std::min(0.05, std::chrono::duration<double>(now - last).count());
    last = now;
    frame(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// What the label or text field at `path` shows, or a marker saying why there is none.
inline std::string TextAt(Engine& engine, const std::string& path) {
  GameObject* o = engine.Find(path);
  if (o == nullptr)
    return "<missing " + path + ">";
  if (auto* t = o->GetComponent<Text>())
    return t->text;
  if (auto* t = o->GetComponent<TextInput>())
    return t->GetText();
  return "<no text at " + path + ">";
}

}  // namespace quarzel::test
