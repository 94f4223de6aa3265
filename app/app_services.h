#pragma once

#include <functional>
#include <memory>

#include "app/shell_settings.h"

namespace quarzel {

class Engine;
class AdProvider;
class DeviceServices;
class ShareSheet;
class WalletPort;
class CloudStatsPort;
class RoomConnectionPort;
class MasterModePort;
class OfflineMatchPort;
class OnlineMatchPort;

// What the shell's managers and screens reach outside the engine. Everything pointed
// to outlives the engine; the program and the tests fill it before the first scene.
struct AppServices {
  DeviceServices* device = nullptr;
  ShareSheet* share = nullptr;
  WalletPort* wallet = nullptr;
  CloudStatsPort* cloudStats = nullptr;
  RoomConnectionPort* room = nullptr;
  MasterModePort* masterMode = nullptr;
  OfflineMatchPort* offlineMatch = nullptr;
  OnlineMatchPort* onlineMatch = nullptr;
  ShellSettings settings;
  // The first scene leaves the music track to be handed over later
  // (AudioManager::SetTrack) instead of waiting for it to be made.
  bool musicLater = false;
  // Makes the ads service for the ads manager; empty gives the house-ad provider.
  std::function<std::unique_ptr<AdProvider>(Engine&, const ShellSettings&)> makeAdProvider;
};

// The honest defaults of every service, owned in one place: no wallet, no cloud, no
// room connection, no match manager yet; the share sheet copies to the clipboard.
class DefaultAppServices {
 public:
  explicit DefaultAppServices(DeviceServices& device);
  ~DefaultAppServices();
  DefaultAppServices(const DefaultAppServices&) = delete;
  DefaultAppServices& operator=(const DefaultAppServices&) = delete;

  AppServices services;

 private:
  struct Owned;
  std::unique_ptr<Owned> owned;
};

}  // namespace quarzel
