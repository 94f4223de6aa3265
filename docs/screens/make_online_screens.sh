#!/usr/bin/env bash
# Makes online-*.png in this folder: two whole apps (headless) playing an online match
# against a real quarzel-server: both tables at the same moment of a match (A light, B
# dark), the result panel won and lost, the leave panel, the opponent-left and
# connection-lost messages, the room-key panel and a seat's profile.
# Usage: docs/screens/make_online_screens.sh [build-dir]   (default build/dev)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/dev}"

cmake --build "$build" -j3 --target quarzel_app_online_tests
QUARZEL_SCREENS_DIR="$here" "$build/tests/app_online/quarzel_app_online_tests"
echo "online match screens written to $here"
