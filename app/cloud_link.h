#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/ports/cloud_stats_port.h"

namespace quarzel {

class Engine;
class ServerCloudServices;

// The match screens' statistics and earned-coins writes through the cloud client.
class BackendCloudStats : public CloudStatsPort {
 public:
  void UpdateTotalGamesPlayed(int total, Completion done) override;
  void UpdateWins(int total, Completion done) override;
  void UpdateTotalEarnedCoins(int total, Completion done) override;
};

// The cloud game settings' playMasterTimer in seconds, read anew at each use (the
// administrator may change it while the app runs), or `fallback` while no usable value has
// been read. A value that is not positive (a node without the timer reads as 0) would end
// every turn at once, so it counts as not set.
float CloudPlayMasterTimer(float fallback);

// Adds the persistent BackendManager over quarzel-server, configured from the deployment
// settings file (may be empty) and the environment; completions run on the main thread.
// The sign-in is kept between runs in `dataDirectory` (the folder of the stored settings).
// Returns the cloud services it made (null when a BackendManager already ran), whose
// session the chat signs in with.
std::shared_ptr<ServerCloudServices> AddBackendManager(Engine& engine,
                                                       const std::string& deploymentFile,
                                                       const std::filesystem::path& dataDirectory);

}  // namespace quarzel
