/*
 * Owns one default implementation of each port and fills `services` with plain pointers to them.
 * Those pointers hold only while this object lives, and the device is borrowed from the caller.
 * makeAdProvider stays empty.
 */
#include "app/app_services.h"

#include "app/master/master_mode_link.h"
#include "app/ports/clipboard_share_sheet.h"
#include "app/ports/cloud_stats_port.h"
#include "app/ports/empty_wallet.h"
#include "app/ports/room_connection_port.h"
#include "app/screens/offline_match_port.h"
#include "app/screens/online_match_port.h"

namespace quarzel {

struct DefaultAppServices::Owned {
  explicit Owned(DeviceServices& device) : share(device) {}
  ClipboardShareSheet share;
  EmptyWallet wallet;
  NoCloudStats cloudStats;
  NoRoomConnection room;
  MasterModeLink masterMode;
  NoOfflineMatch offlineMatch;
  NoOnlineMatch onlineMatch;
};

DefaultAppServices::DefaultAppServices(DeviceServices& device)
    : owned(std::make_unique<Owned>(device)) {
  services.device = &device;
  services.share = &owned->share;
  services.wallet = &owned->wallet;
  services.cloudStats = &owned->cloudStats;
  services.room = &owned->room;
  services.masterMode = &owned->masterMode;
  services.offlineMatch = &owned->offlineMatch;
  services.onlineMatch = &owned->onlineMatch;
}

// Defined here because unique_ptr needs the complete Owned to delete it, and the header only
// declares that type.
DefaultAppServices::~DefaultAppServices() = default;

}  // namespace quarzel
