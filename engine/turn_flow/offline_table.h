#pragma once

#include "engine/turn_flow/offline_match_host.h"

namespace quarzel {

class Engine;
class OfflineDominoesGamePlayManager;

// Builds the persistent offline table with its managers (creating GameManager when the
// scene has none) and wires them to `host`. Returns the match manager.
OfflineDominoesGamePlayManager& BuildOfflineTable(Engine& engine, OfflineMatchHost& host);

}  // namespace quarzel
