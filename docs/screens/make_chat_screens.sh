#!/usr/bin/env bash
# Makes light-27-chat-panel.png and dark-27-chat-panel.png in this folder: two whole apps
# signed in as two players against a real quarzel-server exchange public and private
# messages; the first app's chat panel is shot in both themes.
# Usage: docs/screens/make_chat_screens.sh [build-dir]   (default build/dev)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/dev}"

cmake --build "$build" -j2 --target quarzel_app_cloud_tests
QUARZEL_SCREENS_DIR="$here" "$build/tests/app_cloud/quarzel_app_cloud_tests" \
  --gtest_filter='ChatApps.APrivateMessageRaisesTheAddresseesIndicatorOnly'
echo "chat screens written to $here"
