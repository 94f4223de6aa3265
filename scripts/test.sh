#!/usr/bin/env bash
# Installs what is missing, checks the layer rules of the includes, then builds and runs
# every test. By default that is the `ci` preset: one build with AddressSanitizer and
# UndefinedBehaviorSanitizer (the checks CI keeps are listed in docs/benchmarks.md); give
# preset names to run others instead, e.g. `bash scripts/test.sh dev asan`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== include rules"
python3 scripts/check_includes.py

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  presets=(ci)
fi
jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset}: tests"
  ctest --preset "${preset}" -j "${jobs}"
done
