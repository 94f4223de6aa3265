#!/usr/bin/env bash
# Makes rooms-*.png in this folder: the online lobby with rooms listed, each panel, a fee
# message, a lobby message, the join confirmation and the online match screen, from
# whole apps (headless) against a real quarzel-server.
# Usage: docs/screens/make_room_screens.sh [build-dir]   (default build/dev)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/dev}"

cmake --build "$build" -j4 --target quarzel_app_rooms_tests
QUARZEL_SCREENS_DIR="$here" "$build/tests/app_rooms/quarzel_app_rooms_tests" \
  --gtest_filter='Rooms.LobbyScreenshots'
echo "room screens written to $here"
