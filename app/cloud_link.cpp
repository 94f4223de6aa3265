/*
 * Links the app to the cloud through BackendManager: statistics writes go out and the turn timer
 * setting is read back. The three write methods differ only in the member function they hand to
 * Send, which maps the answer to a CloudResult. AddBackendManager has to run first, since it
 * creates the manager the others look up; until then writes report Error and the timer is the
 * caller's fallback.
 */
#include "app/cloud_link.h"

#include <cstdio>
#include <memory>

#include "backend/cloud/backend_manager.h"
#include "platform/engine/engine.h"
#include "platform/services/net/cloud_settings.h"
#include "platform/services/net/server_cloud_services.h"

namespace quarzel {
namespace {

// Without a manager `done` runs before Send returns, so callers must be ready for an answer inside
// the call.
void Send(void (BackendManager::*write)(std::int32_t, BackendManager::UpdateCallback), int total,
          CloudStatsPort::Completion done) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    done(CloudResult::Error);
    return;
  }
  (backend->*write)(total, [done = std::move(done)](UpdateData result) {
    done(result == UpdateData::Successfull ? CloudResult::Successfull : CloudResult::Error);
  });
}

// Beside the stored settings, so a player's sign-in and name come and go together.
constexpr const char* kSessionFileName = "cloud-session.json";

}  // namespace

void BackendCloudStats::UpdateTotalGamesPlayed(int total, Completion done) {
  Send(&BackendManager::UpdateTotalGamesPlayed, total, std::move(done));
}

void BackendCloudStats::UpdateWins(int total, Completion done) {
  Send(&BackendManager::UpdateWins, total, std::move(done));
}

void BackendCloudStats::UpdateTotalEarnedCoins(int total, Completion done) {
  Send(&BackendManager::UpdateTotalEarnedCoins, total, std::move(done));
}

float CloudPlayMasterTimer(float fallback) {
  if (const BackendManager* backend = BackendManager::Instance();
      backend && backend->gameSettings && backend->gameSettings->playMasterTimer > 0)
    return static_cast<float>(backend->gameSettings->playMasterTimer);
  return fallback;
}

std::shared_ptr<ServerCloudServices> AddBackendManager(Engine& engine,
                                                       const std::string& deploymentFile,
                                                       const std::filesystem::path& dataDirectory) {
  if (BackendManager::Instance() != nullptr)
    return nullptr;
  CloudSettingsLoad settings = LoadCloudSettings(deploymentFile, ProcessEnvironment());
  // Must come before the settings are moved into the services; an empty directory leaves the
  // session file as loaded.
  if (!dataDirectory.empty())
    settings.settings.sessionFile = dataDirectory / kSessionFileName;
  if (!settings.error.empty())
    std::fprintf(stderr, "quarzel: cloud settings: %s\n", settings.error.c_str());
  // The posting function keeps this raw pointer, so the engine must outlive any use the services
  // make of it.
  Engine* owner = &engine;
  auto services = std::make_shared<ServerCloudServices>(
      std::move(settings),
      [owner](std::function<void()> work) { owner->Queue().Post(std::move(work)); });
  GameObject& holder = engine.CreateObject("BackendManager");
  engine.DontDestroyOnLoad(holder);
  holder.AddComponent<BackendManager>(services);
  return services;
}

}  // namespace quarzel
