/*
 * Logs a start request instead of starting a match.
 */
#include "app/screens/offline_match_port.h"

#include <cstdio>

namespace quarzel {

void NoOfflineMatch::StartGame() {
  std::fprintf(stderr, "quarzel: no offline match manager is wired in; the table stays empty\n");
}

}  // namespace quarzel
