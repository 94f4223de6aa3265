#!/usr/bin/env bash
# Screenshots of a four-seat offline match in both themes and both tile styles.
# Usage: docs/screens/make-table-screens.sh [path/to/quarzel]   (default: build/release/bin/quarzel)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../../build/release/bin/quarzel}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
for theme in Light Dark; do
  for style in 1 2; do
    out="$here/table-$(echo "$theme" | tr 'A-Z' 'a-z')-$style.png"
    QUARZEL_DATA_DIR="$data" "$bin" --headless --seed 7 --match 4 --theme "$theme" --style "$style" \
      --screenshot "$out" --after 25
    echo "wrote $out"
  done
done
