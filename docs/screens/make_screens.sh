#!/usr/bin/env bash
# Makes the screenshots in this folder: every screen and overlay in both themes (the
# screen gallery of the shell tests, which fills the signed-in, connected and match
# states with test doubles) and a walk through the real program by its script.
# Usage: docs/screens/make_screens.sh [build-dir]   (default build/dev)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/dev}"

cmake --build "$build" -j2 --target quarzel quarzel_app_shell_tests

data="$(mktemp -d)"
script="$(mktemp)"
trap 'rm -rf "$data" "$script"' EXIT

rm -f "$here"/light-*.png "$here"/dark-*.png "$here"/walkthrough-*.png
QUARZEL_SCREENS_DIR="$here" "$build/tests/app_shell/quarzel_app_shell_tests" \
  --gtest_filter='ScreenGallery.*:OnlineMatchScreenGallery.*:TableShots.*'

# A fresh data folder, so the walk starts from a first run (light theme).
sed "s|@OUT@|$here|g" "$here/walkthrough.script" >"$script"
QUARZEL_DATA_DIR="$data" "$build/bin/quarzel" --headless --script "$script"
echo "screens written to $here"
