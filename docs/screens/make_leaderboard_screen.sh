#!/usr/bin/env bash
# Makes leaderboard.png and leaderboard-profile.png in this folder: the real app,
# headless, against a real quarzel-server with a dozen seeded players (each with a
# picture) and a registered, signed-in player; the second shot opens one profile.
# Usage: docs/screens/make_leaderboard_screen.sh [build-dir]   (default build/dev)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/dev}"

cmake --build "$build" -j2 --target quarzel_app_cloud_tests
QUARZEL_SCREENS_DIR="$here" "$build/tests/app_cloud/quarzel_app_cloud_tests" \
  --gtest_filter='LeaderboardScreenshot.*'
echo "leaderboard screens written to $here"
